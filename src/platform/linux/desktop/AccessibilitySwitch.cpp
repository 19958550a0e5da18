/*
 * Reads and turns on the desktop's accessibility switch, and finds out whether the accessibility
 * launcher is available, through short blocking calls on the session bus and through GSettings. A
 * public function that needs the bus opens a private connection for its own use, builds a request,
 * passes it to `call` and decodes the reply; smart pointers release the connection and messages on
 * every return path. An empty optional means the answer is unknown, which is kept apart from a
 * definite false. No state is shared between calls, so the functions can be called in any order.
 */
#include "platform/linux/desktop/AccessibilitySwitch.h"

#include <dbus/dbus.h>
#include <gio/gio.h>

#include <memory>
#include <string_view>

namespace vantrel::platform::desktop {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kLauncherInterface = "org.a11y.Bus";
constexpr const char* kEnabledProperty = "IsEnabled";
constexpr const char* kGnomeSchema = "org.gnome.desktop.interface";
constexpr const char* kGnomeKey = "toolkit-accessibility";
// The launcher answers at once; a bus that takes longer is not worth holding a window for.
constexpr int kCallTimeoutMs = 250;

struct BusDeleter {
    void operator()(DBusConnection* c) const {
        // libdbus wants a private connection closed before its last reference goes; a shared
        // connection must not be closed this way, so `Bus` may only hold what `sessionBus` opens.
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct MessageDeleter {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Bus = std::unique_ptr<DBusConnection, BusDeleter>;
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// A private connection: the shared one belongs to AT-SPI's thread.
Bus sessionBus() {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    // The error text is dropped, since a null connection already tells callers of the failure;
    // freeing an error that was never set does nothing.
    dbus_error_free(&error);
    // Connections from dbus_bus_get_private end the process by default when the bus disconnects;
    // losing the session bus must not do that here.
    if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return Bus(c);
}

// The reply, or nothing; `late` says whether nothing came in time (rather than an error reply).
Message call(DBusConnection* bus, DBusMessage* request, bool* late = nullptr) {
    DBusError error;
    dbus_error_init(&error);
    // Blocks for up to 250 ms. An error reply also comes back as null, with its name in `error`,
    // so the pointer alone can't tell a refusal from silence.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, request, kCallTimeoutMs, &error);
    // Must run before the error is freed, as it reads the error's name. When no call is made
    // `late` stays untouched, so the caller has to initialise it.
    if (late)
        *late = !reply &&
                (dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT) ||
                 dbus_error_has_name(&error, DBUS_ERROR_TIMED_OUT));
    dbus_error_free(&error);
    return Message(reply);
}

// Builds the part that "Get" and "Set" share: interface and property name. For "Set" the message
// is still incomplete until `setBusSwitch` appends the value. May return null, which callers
// check.
Message propertyCall(const char* method) {
    Message m(dbus_message_new_method_call(kBusName, kBusPath, DBUS_INTERFACE_PROPERTIES, method));
    // libdbus takes the address of a string pointer, hence the local variables.
    const char* interface = kStatusInterface;
    const char* property = kEnabledProperty;
    if (m)
        dbus_message_append_args(m.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    return m;
}

std::optional<bool> busSwitch(bool& late) {
    const Bus bus = sessionBus();
    const Message request = propertyCall("Get");
    if (!bus || !request) return std::nullopt;
    const Message reply = call(bus.get(), request.get(), &late);
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return std::nullopt;
    DBusMessageIter iter, variant;
    // The reply to "Get" wraps the value in a variant, so it takes two steps: check the outer
    // type, then recurse and check for a boolean inside. Reading a basic value without checking
    // its type would be invalid.
    if (!dbus_message_iter_init(reply.get(), &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
        return std::nullopt;
    dbus_message_iter_recurse(&iter, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    // D-Bus writes a `dbus_bool_t`, which is wider than `bool`; reading straight into a `bool`
    // would overwrite its neighbours.
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&variant, &value);
    return value != FALSE;
}

bool setBusSwitch() {
    const Bus bus = sessionBus();
    const Message request = propertyCall("Set");
    if (!bus || !request) return false;
    DBusMessageIter iter, variant;
    // Appending continues after the two strings already in the message, giving the order "Set"
    // expects: interface, property, variant.
    dbus_message_iter_init_append(request.get(), &iter);
    dbus_bool_t on = TRUE;
    if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant) ||
        !dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on) ||
        !dbus_message_iter_close_container(&iter, &variant))
        return false;
    const Message reply = call(bus.get(), request.get());
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

Message busCall(const char* method) {
    return Message(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method));
}

// Nothing when the bus gave no answer: a reply late on a loaded machine is no "no".
std::optional<bool> nameHasOwner(DBusConnection* bus, const char* name) {
    const Message request = busCall("NameHasOwner");
    if (!request || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = call(bus, request.get());
    dbus_bool_t owned = FALSE;
    DBusError error;
    dbus_error_init(&error);
    const bool read = reply && dbus_message_get_args(reply.get(), &error, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    if (!read) return std::nullopt;
    return owned != FALSE;
}

// A name the bus starts its service for when asked; nothing when the bus gave no answer.
std::optional<bool> nameActivatable(DBusConnection* bus, const char* name) {
    const Message request = busCall("ListActivatableNames");
    const Message reply = request ? call(bus, request.get()) : Message();
    DBusMessageIter iter, names;
    if (!reply || !dbus_message_iter_init(reply.get(), &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    // An empty array yields no string at the first test, so the loop is skipped and the result is
    // a definite false.
    for (dbus_message_iter_recurse(&iter, &names); dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&names)) {
        const char* listed = nullptr;
        dbus_message_iter_get_basic(&names, &listed);
        // `listed` points into the reply and is compared by content; it must not be kept beyond
        // the reply's life.
        if (listed && std::string_view(listed) == name) return true;
    }
    return false;
}

// GNOME's settings, only where its schema (with the key) is installed: GSettings aborts the
// process on an unknown schema.
GSettings* gnomeInterfaceSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    // TRUE also searches the parent schema sources. The lookup returns a reference that is
    // released below, whereas the default source is borrowed and must not be released.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kGnomeSchema, TRUE);
    if (!schema) return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, kGnomeKey);
    g_settings_schema_unref(schema);
    // The caller owns the returned object and must unref it.
    return hasKey ? g_settings_new(kGnomeSchema) : nullptr;
}

}  // namespace

std::optional<std::string> launcherBusAddress() {
    const Bus bus = sessionBus();
    const Message request(dbus_message_new_method_call(kBusName, kBusPath, kLauncherInterface, "GetAddress"));
    if (!bus || !request) return std::nullopt;
    const Message reply = call(bus.get(), request.get());
    const char* address = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) ||
        !address || !*address)
        return std::nullopt;
    // `address` belongs to the reply, so it is copied before the reply is released.
    return std::string(address);
}

std::optional<bool> accessibilitySwitch() {
    bool late = false;
    // Tests whether there is an answer, not its value: a bus that says off gives an optional
    // holding false, which is returned here without asking GNOME.
    if (const auto on = busSwitch(late)) return on;
    // The launcher is there and slow (a loaded machine): GNOME's setting is no stand-in for its
    // answer, since without GNOME's settings service it is kept in each process's memory and
    // would read off whatever the launcher holds.
    if (late) return std::nullopt;
    GSettings* settings = gnomeInterfaceSettings();
    if (!settings) return std::nullopt;
    const bool on = g_settings_get_boolean(settings, kGnomeKey);
    g_object_unref(settings);
    return on;
}

bool turnOnAccessibilitySwitch() {
    bool done = setBusSwitch();
    if (GSettings* settings = gnomeInterfaceSettings()) {
        // The write stands first so that `||` can't skip it when the bus already accepted. With
        // the bus true and GNOME false, the result is still true.
        done = g_settings_set_boolean(settings, kGnomeKey, TRUE) || done;
        // GSettings writes asynchronously; this waits until the change has been handed to the
        // backend.
        g_settings_sync();
        g_object_unref(settings);
    }
    return done;
}

std::optional<bool> accessibilityBusPresent() {
    const Bus bus = sessionBus();
    if (!bus) return false;
    const auto running = nameHasOwner(bus.get(), kBusName);
    // An empty optional also differs from false, so both true and "no answer" return here. Only a
    // definite false leads to the second question, which can bring the wait for replies to 2 × 250
    // = 500 ms.
    if (running != false) return running;
    return nameActivatable(bus.get(), kBusName);
}

}  // namespace vantrel::platform::desktop
