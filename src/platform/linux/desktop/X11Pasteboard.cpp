#include "platform/linux/desktop/X11Pasteboard.h"

#include "platform/linux/desktop/XClient.h"
#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace vantrel::platform::desktop {
namespace {

using Clock = XConnection::Clock;
using std::chrono::milliseconds;

constexpr milliseconds kReplyTimeout = X11Pasteboard::kReplyTimeout;
constexpr milliseconds kReadBudget{3000};  // all types of one content, from an owner that answers
constexpr milliseconds kTransferIdleLimit{5000};
// Each step of an incremental transfer is as large as a property handed over whole: every step
// costs the requestor a round trip, and a content of tens of megabytes takes hundreds of them.
constexpr std::size_t kChunkBytes = X11Pasteboard::kIncrementalThreshold;

// Targets that describe or act on the selection instead of holding its data.
constexpr const char* kMetaTargets[] = {"TARGETS", "MULTIPLE",         "TIMESTAMP",       "SAVE_TARGETS",
                                        "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", "LENGTH"};

bool isMetaTarget(const std::string& name) {
    return std::any_of(std::begin(kMetaTargets), std::end(kMetaTargets), [&](const char* m) { return name == m; });
}

// The names (and older encodings) a text goes by; writing it back offers it under all of them
// again, so content to keep needs its text read once.
constexpr const char* kTextNames[] = {"UTF8_STRING",  "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING",
                                      "COMPOUND_TEXT"};

bool isTextName(const std::string& name) {
    return std::any_of(std::begin(kTextNames), std::end(kTextNames), [&](const char* t) { return name == t; });
}

// Plain text in the order it is preferred, before anything else.
std::size_t readingRank(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kPlainTextTypes); ++i)
        if (name == kPlainTextTypes[i]) return i;
    return std::size(kPlainTextTypes);
}

// Xlib hands format-32 data as longs and format-16 data as shorts; the stored bytes are packed
// 32- and 16-bit units so they mean the same everywhere.
std::vector<std::uint8_t> packUnits(const unsigned char* data, unsigned long items, int format) {
    std::vector<std::uint8_t> out;
    if (format == 8) return {data, data + items};
    if (format == 16) {
        const auto* shorts = reinterpret_cast<const short*>(data);
        out.resize(items * 2);
        for (unsigned long i = 0; i < items; ++i) {
            const auto v = static_cast<std::uint16_t>(shorts[i]);
            std::memcpy(&out[i * 2], &v, 2);
        }
        return out;
    }
    const auto* longs = reinterpret_cast<const long*>(data);
    out.resize(items * 4);
    for (unsigned long i = 0; i < items; ++i) {
        const auto v = static_cast<std::uint32_t>(longs[i]);
        std::memcpy(&out[i * 4], &v, 4);
    }
    return out;
}

int unitBytes(int format) { return format == 32 ? 4 : format == 16 ? 2 : 1; }

void changeProperty(Display* d, Window w, Atom property, Atom type, int format, const std::uint8_t* bytes,
                    std::size_t size) {
    const int items = static_cast<int>(size / static_cast<std::size_t>(unitBytes(format)));
    if (format == 8) {
        XChangeProperty(d, w, property, type, 8, PropModeReplace, bytes, items);
    } else if (format == 16) {
        std::vector<short> shorts(static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i) {
            std::uint16_t v;
            std::memcpy(&v, bytes + i * 2, 2);
            shorts[static_cast<std::size_t>(i)] = static_cast<short>(v);
        }
        XChangeProperty(d, w, property, type, 16, PropModeReplace, reinterpret_cast<unsigned char*>(shorts.data()),
                        items);
    } else {
        std::vector<long> longs(static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i) {
            std::uint32_t v;
            std::memcpy(&v, bytes + i * 4, 4);
            longs[static_cast<std::size_t>(i)] = static_cast<long>(v);
        }
        XChangeProperty(d, w, property, type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(longs.data()),
                        items);
    }
}

// Latin-1 for the STRING target, when the text fits in it.
std::optional<std::string> latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string utf8FromLatin1(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// The fetches of one content. A paste is read by the application its keys went to; a clipboard
// manager, or a paste in another program, fetches the same content for its own ends, so each
// client's latest fetch is kept apart, as where it falls among them all.
class ReadTally {
public:
    void add(XID client) {
        std::lock_guard lock(mutex_);
        latest_[client] = ++count_;
    }
    std::uint64_t count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Whether `client` fetched it after the count stood at `mark`.
    bool fetchedSince(XID client, std::uint64_t mark) const {
        std::lock_guard lock(mutex_);
        const auto it = latest_.find(client);
        return it != latest_.end() && it->second > mark;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        count_ = 0;
        latest_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t count_ = 0;
    std::map<XID, std::uint64_t> latest_;
};

struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    int format;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::size_t offset = 0;
    bool finishing = false;  // the closing empty chunk was sent
    Clock::time_point lastActivity;
    // Counts the fetch once the last step is taken: the content's reads, or a hold's.
    std::shared_ptr<ReadTally> reads;
};

}  // namespace

struct X11Pasteboard::Core {
    // The owner's connection: takes and serves the selections and sees every change of the clipboard.
    std::unique_ptr<XConnection> connection;
    // The reader's: asks other owners for their content. Its waits never hold up the owner's thread.
    std::unique_ptr<XConnection> reader;
    Window window = None;      // the owner's
    Window readWindow = None;  // where other owners put what the reader asks for
    Atom clipboard = None, primary = XA_PRIMARY, targets = None, timestamp = None, incr = None, utf8 = None,
         timeProperty = None, multiple = None, atomPair = None, clipboardManager = None, saveTargets = None,
         saveProperty = None;
    std::vector<Atom> readProperties;  // one per request in turn, so a late answer is never taken for a later one
    std::size_t nextReadProperty = 0;
    int xfixesEventBase = -1;

    // The owner's thread only.
    bool owning = false;
    Time ownedSince = CurrentTime;
    // Since when Vantrel has held the clipboard without a break. Content put in place of its own
    // (the user's put back after a paste) takes the selection anew, and a program that pasted
    // meanwhile may ask with the time of a key pressed before that: it still asks Vantrel, and
    // gets what the clipboard holds now, instead of a refusal it would take for an empty clipboard.
    Time heldSince = CurrentTime;
    Time lastClearTime = CurrentTime;
    struct Served {
        Atom type;
        int format;
        std::shared_ptr<const std::vector<std::uint8_t>> data;
    };
    std::map<Atom, Served> ownedData;  // by target
    // PRIMARY, held only while a paste into an application of the xterm family needs it: text alone.
    bool owningPrimary = false;
    Time primarySince = CurrentTime;
    Time primaryHeldSince = CurrentTime;
    std::map<Atom, Served> primaryData;
    std::vector<Transfer> transfers;
    // What the application that made `window` is served from either selection, whatever they hold
    // for everyone else (see Pasteboard::holdFor). The owner's thread only; the counts are shared.
    struct Hold {
        Window window = None;
        std::map<Atom, Served> data;
        std::shared_ptr<ReadTally> reads;
    };
    std::vector<Hold> holds;
    std::mutex holdReadsMutex;
    std::map<Window, std::shared_ptr<ReadTally>> holdReads;

    // What the reader answers from when Vantrel is the owner; written by the owner's thread.
    std::mutex ownedMutex;
    PasteboardContent owned;
    std::optional<std::string> primaryText;

    std::map<Atom, std::string> atomNames;  // the reader's thread only

    std::atomic<std::uint64_t> changeCount{0};
    // Shared with transfers under way, which count their fetch when they end.
    std::shared_ptr<ReadTally> reads = std::make_shared<ReadTally>();
    XID clientBits = 0;                          // of a window id: the client that made it
    std::atomic<std::uint64_t> requestCount{0};  // every request for the content served, its list of types too

    Atom atom(Display* d, const std::string& name) { return XInternAtom(d, name.c_str(), False); }
    std::string atomName(Display* d, Atom a);
    Time serverTime(Display* d);

    // One read of another owner's content (the reader's thread). An owner that leaves one request
    // unanswered is asked nothing more in the same read.
    struct Read {
        Clock::time_point deadline;
        milliseconds replyTimeout{kReplyTimeout};  // for each answer, and each step of a large one
        bool unanswered = false;
        // A read of content to keep: each representation goes there once read whole, and the read
        // ends once its caller took what there was.
        KeepingReadProgress* progress = nullptr;
        bool over() {
            if (progress && progress->taken()) unanswered = true;
            return unanswered;
        }
    };
    // Reads one target of `selection`, at most `limit` bytes of it.
    std::optional<PasteboardRepresentation> convert(Display* d, Read& read, Atom selection, Atom target,
                                                    std::size_t limit = SIZE_MAX);
    // The selection's text from another owner, up to `limit` bytes.
    std::optional<std::string> text(Display* d, Read& read, Atom selection, std::size_t limit);
    // `toKeep`: plain text under one name only (see readContentsToKeep).
    ContentRead contents(Display* d, Read read, bool toKeep);
    // Nothing when Vantrel does not hold the selection; else what it holds there.
    std::optional<TextRead> ownText(Display* d, Atom selection, std::size_t limit);
    // The selection's text, whoever holds it.
    TextRead readText(Display* d, Atom selection, std::size_t limit);

    void handle(Display* d, XEvent& event);
    void serve(Display* d, const XSelectionRequestEvent& request);
    // Writes `target` of the content served (`data`, held `since`) to the requestor's property;
    // false when the content has no such target.
    bool convertTarget(Display* d, Window requestor, Atom target, Atom property, const std::map<Atom, Served>& data,
                       Time since, const std::shared_ptr<ReadTally>& counter);
    // A MULTIPLE request: each (target, property) pair listed in the requestor's property is
    // converted, and a pair that cannot be gets None as its property.
    bool convertPairs(Display* d, Window requestor, Atom property, const std::map<Atom, Served>& data, Time since,
                      const std::shared_ptr<ReadTally>& counter);
    // The hold of the application that made `requestor`, if it has one.
    const Hold* holdOf(Display* d, Window requestor) const;
    // Every name a content is served under, text under each of its names.
    std::map<Atom, Served> servedFor(Display* d, const PasteboardContent& content);
    ClipboardHandOver handOver(Display* d);
    void advance(Display* d, Transfer& transfer);
    void own(Display* d, PasteboardContent content, bool& ok);
    void ownPrimary(Display* d, const std::string& text);
    void dropPrimary() {
        owningPrimary = false;
        primaryData.clear();
        std::lock_guard lock(ownedMutex);
        primaryText.reset();
    }
    void lostOwnership() {
        owning = false;
        ownedData.clear();
        {
            std::lock_guard lock(ownedMutex);
            owned = {};
        }
        reads->reset();
        requestCount = 0;
        ++changeCount;
    }
};

std::string X11Pasteboard::Core::atomName(Display* d, Atom a) {
    if (auto it = atomNames.find(a); it != atomNames.end()) return it->second;
    char* name = XGetAtomName(d, a);
    std::string s = name ? name : "";
    if (name) XFree(name);
    atomNames[a] = s;
    return s;
}

Time X11Pasteboard::Core::serverTime(Display* d) {
    // A zero-length append changes nothing but makes the server stamp a PropertyNotify.
    XChangeProperty(d, window, timeProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    const bool got = connection->waitForEvent(
        [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == timeProperty;
        },
        event, Clock::now() + kReplyTimeout);
    return got ? event.xproperty.time : CurrentTime;
}

std::optional<PasteboardRepresentation> X11Pasteboard::Core::convert(Display* d, Read& r, Atom selection, Atom target,
                                                                     std::size_t limit) {
    if (r.over()) return std::nullopt;
    const Atom property = readProperties[nextReadProperty++ % readProperties.size()];
    XDeleteProperty(d, readWindow, property);
    XConvertSelection(d, selection, target, property, readWindow, CurrentTime);
    XEvent event;
    const bool answered = reader->waitForEvent(
        [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == readWindow &&
                   e.xselection.selection == selection && e.xselection.target == target &&
                   (e.xselection.property == property || e.xselection.property == None);
        },
        event, std::min(r.deadline, Clock::now() + r.replyTimeout));
    if (!answered) {
        r.unanswered = true;
        return std::nullopt;
    }
    if (event.xselection.property == None) return std::nullopt;

    // Longs of four bytes as the protocol counts them; what is left past the limit is dropped
    // with the property.
    const long maxLongs =
        limit >= static_cast<std::size_t>(LONG_MAX / 4) * 4 ? LONG_MAX / 4 : static_cast<long>(limit / 4 + 1);
    auto take = [&](Atom& type, int& format, std::vector<std::uint8_t>& out) {
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, readWindow, property, 0, maxLongs, True, AnyPropertyType, &type, &format, &items,
                               &after, &data) != Success)
            return false;
        if (after > 0) XDeleteProperty(d, readWindow, property);
        if (data) {
            out = type == None ? std::vector<std::uint8_t>{} : packUnits(data, items, format);
            XFree(data);
        }
        return type != None;
    };
    Atom type = None;
    int format = 8;
    std::vector<std::uint8_t> bytes;
    if (!take(type, format, bytes)) return std::nullopt;
    if (type == incr) {
        // Deleting the INCR property (done by the read) asks for the first chunk; an empty chunk
        // ends the transfer. Chunks past the limit are still taken, and dropped: an owner left
        // halfway through a transfer waits for the rest to be taken and answers nobody else.
        bytes.clear();
        for (;;) {
            const bool more = reader->waitForEvent(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == readWindow &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                event, std::min(r.deadline, Clock::now() + r.replyTimeout));
            if (!more || r.over()) {
                r.unanswered = true;
                return std::nullopt;
            }
            std::vector<std::uint8_t> chunk;
            if (!take(type, format, chunk)) return std::nullopt;
            if (chunk.empty()) break;
            if (bytes.size() <= limit) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        }
    }
    if (bytes.size() > limit) bytes.resize(limit);
    return PasteboardRepresentation{atomName(d, target), std::move(bytes), atomName(d, type), format};
}

std::optional<std::string> X11Pasteboard::Core::text(Display* d, Read& r, Atom selection, std::size_t limit) {
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8"})
        if (auto got = convert(d, r, selection, atom(d, name), limit))
            return std::string(got->data.begin(), got->data.end());
    if (auto got = convert(d, r, selection, XA_STRING, limit)) {
        auto out = utf8FromLatin1(got->data);
        if (out.size() > limit) out.resize(limit);
        return out;
    }
    return std::nullopt;
}

std::optional<TextRead> X11Pasteboard::Core::ownText(Display* d, Atom selection, std::size_t limit) {
    // The server's word on who owns it: a clear of ours may still be on its way to the owner's thread.
    if (XGetSelectionOwner(d, selection) != window) return std::nullopt;
    std::lock_guard lock(ownedMutex);
    auto own = selection == primary ? primaryText : owned.text();
    if (own && own->size() > limit) own->resize(limit);
    return TextRead{std::move(own)};
}

TextRead X11Pasteboard::Core::readText(Display* d, Atom selection, std::size_t limit) {
    if (auto own = ownText(d, selection, limit)) return *own;
    if (XGetSelectionOwner(d, selection) == None) return {};
    Read r{Clock::now() + kReadBudget};
    auto got = text(d, r, selection, limit);
    return {std::move(got), !r.unanswered};
}

ContentRead X11Pasteboard::Core::contents(Display* d, Read r, bool toKeep) {
    PasteboardContent content;
    // Only the names of what was read are kept here when a read to keep hands each representation
    // on as it is read (a content may be tens of megabytes).
    std::vector<std::string> names;
    bool textRead = false;
    const auto keep = [&](PasteboardRepresentation got) {
        names.push_back(got.type);
        textRead = textRead || readingRank(got.type) < std::size(kPlainTextTypes);
        if (!r.progress) return content.representations.push_back(std::move(got));
        if (!r.progress->add(std::move(got))) r.unanswered = true;
    };
    if (XGetSelectionOwner(d, clipboard) == window) {
        PasteboardContent own;
        {
            std::lock_guard lock(ownedMutex);
            own = owned;
        }
        for (auto& got : own.representations) keep(std::move(got));
        return {std::move(content)};
    }
    if (XGetSelectionOwner(d, clipboard) == None) return {};
    const auto list = convert(d, r, clipboard, targets);
    if (!list || list->unitBits != 32) {
        // An owner that cannot list its types is still asked for text.
        if (auto got = convert(d, r, clipboard, utf8)) keep(std::move(*got));
        return {std::move(content), !r.unanswered};
    }
    std::vector<std::pair<Atom, std::string>> offered;
    for (std::size_t i = 0; i + 4 <= list->data.size(); i += 4) {
        std::uint32_t value;
        std::memcpy(&value, &list->data[i], 4);
        offered.emplace_back(value, atomName(d, value));
    }
    if (toKeep)
        std::stable_sort(offered.begin(), offered.end(),
                         [](const auto& a, const auto& b) { return readingRank(a.second) < readingRank(b.second); });
    for (const auto& [target, name] : offered) {
        // Stopped answering halfway (or the caller stopped waiting): what was read is kept,
        // nothing more is asked.
        if (r.over()) break;
        if (name.empty() || isMetaTarget(name) || std::find(names.begin(), names.end(), name) != names.end()) continue;
        if (toKeep && isTextName(name) && textRead) continue;
        if (auto got = convert(d, r, clipboard, target)) keep(std::move(*got));
    }
    return {std::move(content), !r.unanswered};
}

std::map<Atom, X11Pasteboard::Core::Served> X11Pasteboard::Core::servedFor(Display* d,
                                                                           const PasteboardContent& content) {
    std::map<Atom, Served> data;
    for (const auto& r : content.representations) {
        const int format = r.unitBits == 16 || r.unitBits == 32 ? r.unitBits : 8;
        data[atom(d, r.type)] = Served{atom(d, r.encoding.empty() ? r.type : r.encoding), format,
                                       std::make_shared<const std::vector<std::uint8_t>>(r.data)};
    }
    // Text is offered under every name X applications ask for it by, each sharing its bytes (a
    // text may be tens of megabytes).
    const auto plain = std::find_if(std::begin(kPlainTextTypes), std::end(kPlainTextTypes),
                                    [&](const char* type) { return content.find(type); });
    if (plain != std::end(kPlainTextTypes)) {
        const auto bytes = data[atom(d, *plain)].data;
        for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"})
            data.try_emplace(atom(d, name),
                             Served{atom(d, std::string(name) == "TEXT" ? "UTF8_STRING" : name), 8, bytes});
        if (!content.find("STRING")) {
            if (std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b < 0x80; }))
                data[XA_STRING] = Served{XA_STRING, 8, bytes};
            else if (const auto l1 = latin1(std::string(bytes->begin(), bytes->end())))
                data[XA_STRING] =
                    Served{XA_STRING, 8, std::make_shared<const std::vector<std::uint8_t>>(l1->begin(), l1->end())};
        }
    }
    return data;
}

const X11Pasteboard::Core::Hold* X11Pasteboard::Core::holdOf(Display* d, Window requestor) const {
    for (const auto& hold : holds)
        if (sameClient(d, requestor, hold.window)) return &hold;
    return nullptr;
}

void X11Pasteboard::Core::own(Display* d, PasteboardContent content, bool& ok) {
    const Time when = serverTime(d);
    const bool unbroken = owning && XGetSelectionOwner(d, clipboard) == window;
    XSetSelectionOwner(d, clipboard, window, when);
    if (XGetSelectionOwner(d, clipboard) != window) {
        ok = false;
        return;
    }
    owning = true;
    ownedSince = when;
    if (!unbroken) heldSince = when;
    ownedData = servedFor(d, content);
    {
        std::lock_guard lock(ownedMutex);
        owned = std::move(content);
    }
    // A held content's transfer goes on: it is no part of what the clipboard holds.
    std::erase_if(transfers, [&](const Transfer& t) { return t.reads == reads; });
    reads->reset();
    requestCount = 0;
    ++changeCount;
    ok = true;
}

void X11Pasteboard::Core::ownPrimary(Display* d, const std::string& text) {
    const Time when = serverTime(d);
    const bool unbroken = owningPrimary && XGetSelectionOwner(d, primary) == window;
    XSetSelectionOwner(d, primary, window, when);
    if (XGetSelectionOwner(d, primary) != window) return dropPrimary();
    owningPrimary = true;
    primarySince = when;
    if (!unbroken) primaryHeldSince = when;
    primaryData.clear();
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"})
        primaryData[atom(d, name)] = Served{utf8, 8, bytes};
    if (const auto l1 = latin1(text))
        primaryData[XA_STRING] =
            Served{XA_STRING, 8, std::make_shared<const std::vector<std::uint8_t>>(l1->begin(), l1->end())};
    std::lock_guard lock(ownedMutex);
    primaryText = text;
}

void X11Pasteboard::Core::serve(Display* d, const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete clients name no property: the target's name stands in.
    const Atom property = request.property == None ? request.target : request.property;

    XErrorTrap::begin(d);
    const bool isPrimary = request.selection == primary;
    const bool owned =
        (isPrimary ? owningPrimary : request.selection == clipboard && owning) && request.owner == window;
    // An application that has paste keys still to handle reads what they were sent for, from
    // whichever selection its keys paste, however old the time it names.
    const Hold* hold = owned ? holdOf(d, request.requestor) : nullptr;
    const auto& data = hold ? hold->data : isPrimary ? primaryData : ownedData;
    const Time since = isPrimary ? primarySince : ownedSince;
    const Time heldFrom = isPrimary ? primaryHeldSince : heldSince;
    const bool current = owned && (hold || request.time == CurrentTime || request.time >= heldFrom);
    const auto& counter = hold ? hold->reads : reads;
    if (current && !hold) ++requestCount;
    if (current && (request.target == multiple
                        ? convertPairs(d, request.requestor, property, data, since, counter)
                        : convertTarget(d, request.requestor, request.target, property, data, since, counter)))
        reply.property = property;
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XErrorTrap::end(d);  // a requestor that went away is not an error of ours
}

bool X11Pasteboard::Core::convertTarget(Display* d, Window requestor, Atom target, Atom property,
                                        const std::map<Atom, Served>& data, Time since,
                                        const std::shared_ptr<ReadTally>& counter) {
    if (target == targets) {
        std::vector<long> list{static_cast<long>(targets), static_cast<long>(timestamp), static_cast<long>(multiple)};
        for (const auto& [a, served] : data) list.push_back(static_cast<long>(a));
        XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
        return true;
    }
    if (target == timestamp) {
        long when = static_cast<long>(since);
        XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&when), 1);
        return true;
    }
    const auto it = data.find(target);
    if (it == data.end()) return false;
    const Served& served = it->second;
    if (served.data->size() > kIncrementalThreshold) {
        XSelectInput(d, requestor, PropertyChangeMask);
        long size = static_cast<long>(served.data->size());
        XChangeProperty(d, requestor, property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        std::erase_if(transfers, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
        transfers.push_back(
            {requestor, property, served.type, served.format, served.data, 0, false, Clock::now(), counter});
    } else {
        changeProperty(d, requestor, property, served.type, served.format, served.data->data(), served.data->size());
        counter->add(requestor & clientBits);
    }
    return true;
}

bool X11Pasteboard::Core::convertPairs(Display* d, Window requestor, Atom property, const std::map<Atom, Served>& data,
                                       Time since, const std::shared_ptr<ReadTally>& counter) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, requestor, property, 0, LONG_MAX / 4, False, AnyPropertyType, &type, &format, &items,
                           &after, &raw) != Success)
        return false;
    std::vector<long> pairs;
    // Older clients type the list ATOM.
    if (raw && (type == atomPair || type == XA_ATOM) && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(raw);
        pairs.assign(longs, longs + items - items % 2);
    }
    if (raw) XFree(raw);
    if (pairs.empty()) return false;
    bool refused = false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const auto target = static_cast<Atom>(pairs[i]);
        const auto into = static_cast<Atom>(pairs[i + 1]);
        if (into != None && target != multiple && convertTarget(d, requestor, target, into, data, since, counter))
            continue;
        pairs[i + 1] = static_cast<long>(None);
        refused = true;
    }
    if (refused)
        XChangeProperty(d, requestor, property, type, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    return true;
}

ClipboardHandOver X11Pasteboard::Core::handOver(Display* d) {
    if (!owning || XGetSelectionOwner(d, clipboard) != window) return ClipboardHandOver::nothingToKeep;
    {
        std::lock_guard lock(ownedMutex);
        if (owned.find(kSecretContentHintType)) return ClipboardHandOver::nothingToKeep;
    }
    if (XGetSelectionOwner(d, clipboardManager) == None) return ClipboardHandOver::noManager;
    // No list of targets in the property: the manager asks for every one.
    XDeleteProperty(d, window, saveProperty);
    XConvertSelection(d, clipboardManager, saveTargets, saveProperty, window, serverTime(d));
    XEvent event;
    const auto started = Clock::now();
    auto lastHeard = started;
    // The manager moves as long as it asks: for the list of types, a type, or the next step of a
    // large one (the requestor deleting the step it took).
    const auto asks = [&](const XEvent& e) {
        if (e.type == SelectionRequest) return e.xselectionrequest.selection == clipboard;
        if (e.type != PropertyNotify || e.xproperty.state != PropertyDelete) return false;
        return std::any_of(transfers.begin(), transfers.end(), [&](const Transfer& t) {
            return t.requestor == e.xproperty.window && t.property == e.xproperty.atom;
        });
    };
    bool answered = false;
    for (;;) {
        const auto deadline = std::min(lastHeard + kClipboardManagerSilence, started + kClipboardManagerLimit);
        // Meanwhile the manager's requests for the content are answered as they come.
        answered = connection->waitForEvent(
            [&](const XEvent& e) {
                if (asks(e)) lastHeard = Clock::now();
                return e.type == SelectionNotify && e.xselection.requestor == window &&
                       e.xselection.selection == clipboardManager;
            },
            event, deadline);
        const auto now = Clock::now();
        // Back a millisecond or more before its deadline without the answer: the connection broke.
        if (answered || deadline - now >= milliseconds{1}) break;
        if (now >= std::min(lastHeard + kClipboardManagerSilence, started + kClipboardManagerLimit)) break;
    }
    // The manager took it only when it answered the request itself: a refusal names no property,
    // and an answer for another target is none to this one.
    const auto& reply = event.xselection;
    return answered && reply.target == saveTargets && reply.property != None ? ClipboardHandOver::kept
                                                                             : ClipboardHandOver::refused;
}

void X11Pasteboard::Core::advance(Display* d, Transfer& t) {
    XErrorTrap::begin(d);
    t.lastActivity = Clock::now();
    if (t.offset >= t.data->size()) {
        XChangeProperty(d, t.requestor, t.property, t.type, t.format, PropModeReplace, nullptr, 0);
        t.finishing = true;
    } else {
        const std::size_t unit = static_cast<std::size_t>(unitBytes(t.format));
        const std::size_t size = std::min(kChunkBytes / unit * unit, t.data->size() - t.offset);
        changeProperty(d, t.requestor, t.property, t.type, t.format, t.data->data() + t.offset, size);
        t.offset += size;
    }
    XErrorTrap::end(d);
}

void X11Pasteboard::Core::handle(Display* d, XEvent& event) {
    std::erase_if(transfers, [](const Transfer& t) { return Clock::now() - t.lastActivity > kTransferIdleLimit; });
    if (event.type == SelectionRequest) return serve(d, event.xselectionrequest);
    if (event.type == SelectionClear) {
        const auto& clear = event.xselectionclear;
        // A clear stamped before the current ownership belongs to an earlier one of ours.
        if (clear.selection == clipboard && clear.window == window && owning && clear.time >= ownedSince)
            lostOwnership();
        if (clear.selection == primary && clear.window == window && owningPrimary && clear.time >= primarySince)
            dropPrimary();
        return;
    }
    if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete && event.xproperty.window != window) {
        for (auto it = transfers.begin(); it != transfers.end(); ++it) {
            if (it->requestor != event.xproperty.window || it->property != event.xproperty.atom) continue;
            if (it->finishing) {
                // The requestor took the closing empty chunk: the content has been read.
                XErrorTrap::begin(d);
                XSelectInput(d, it->requestor, NoEventMask);
                XErrorTrap::end(d);
                const auto counter = it->reads;
                const XID client = it->requestor & clientBits;
                transfers.erase(it);
                counter->add(client);
            } else {
                advance(d, *it);
            }
            return;
        }
        return;
    }
    if (xfixesEventBase >= 0 && event.type == xfixesEventBase + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.selection != clipboard) return;
        // Vantrel's own changes were counted when they were made.
        const bool ours =
            notify.owner == window || (notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner == None &&
                                       notify.selection_timestamp == lastClearTime);
        if (!ours) ++changeCount;
    }
}

std::shared_ptr<X11Pasteboard> X11Pasteboard::create() {
    auto connection = XConnection::open();
    auto reader = XConnection::open();
    if (!connection || !reader) return nullptr;
    auto core = std::make_shared<Core>();
    core->connection = std::move(connection);
    core->reader = std::move(reader);
    core->connection->run([&](Display* d) {
        Core& c = *core;
        c.window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        c.clientBits = clientBits(d);
        XSelectInput(d, c.window, PropertyChangeMask);
        c.clipboard = c.atom(d, "CLIPBOARD");
        c.targets = c.atom(d, "TARGETS");
        c.timestamp = c.atom(d, "TIMESTAMP");
        c.incr = c.atom(d, "INCR");
        c.utf8 = c.atom(d, "UTF8_STRING");
        c.timeProperty = c.atom(d, "_VANTREL_TIME");
        c.multiple = c.atom(d, "MULTIPLE");
        c.atomPair = c.atom(d, "ATOM_PAIR");
        c.clipboardManager = c.atom(d, "CLIPBOARD_MANAGER");
        c.saveTargets = c.atom(d, "SAVE_TARGETS");
        c.saveProperty = c.atom(d, "_VANTREL_SAVE_TARGETS");
        for (int i = 0; i < 4; ++i) c.readProperties.push_back(c.atom(d, "_VANTREL_CLIPBOARD_" + std::to_string(i)));
        int eventBase = 0, errorBase = 0, major = 5, minor = 0;
        if (XFixesQueryExtension(d, &eventBase, &errorBase) && XFixesQueryVersion(d, &major, &minor)) {
            c.xfixesEventBase = eventBase;
            XFixesSelectSelectionInput(d, c.window, c.clipboard,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        }
    });
    core->reader->run([&](Display* d) {
        core->readWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, core->readWindow, PropertyChangeMask);
    });
    std::weak_ptr<Core> weak = core;
    core->connection->setEventHandler([weak](Display* d, XEvent& event) {
        if (auto c = weak.lock()) c->handle(d, event);
    });
    return std::shared_ptr<X11Pasteboard>(new X11Pasteboard(std::move(core)));
}

X11Pasteboard::~X11Pasteboard() {
    core_->reader->run([&](Display* d) { XDestroyWindow(d, core_->readWindow); });
    core_->connection->run([&](Display* d) {
        if (core_->owning) XSetSelectionOwner(d, core_->clipboard, None, CurrentTime);
        XDestroyWindow(d, core_->window);
    });
}

TextRead X11Pasteboard::readString() {
    return core_->reader->call([&](Display* d) { return core_->readText(d, core_->clipboard, SIZE_MAX); });
}

std::optional<std::string> X11Pasteboard::stringPrefix(std::size_t maxBytes) {
    return core_->reader->call([&](Display* d) { return core_->readText(d, core_->clipboard, maxBytes).text; });
}

TextRead X11Pasteboard::readSelection() {
    // Vantrel takes PRIMARY only for a paste into the xterm family (taking it ends the selection in
    // the application that has it).
    return core_->reader->call([&](Display* d) { return core_->readText(d, core_->primary, SIZE_MAX); });
}

TextRead X11Pasteboard::readSelectionMadeIn(std::uint64_t window) {
    return core_->reader->call([&](Display* d) -> TextRead {
        // Vantrel's own selection is the text of an earlier paste, never the window's.
        const Window owner = XGetSelectionOwner(d, core_->primary);
        if (owner == core_->window || !sameClient(d, owner, static_cast<Window>(window))) return {};
        return core_->readText(d, core_->primary, SIZE_MAX);
    });
}

ContentRead X11Pasteboard::readContents() {
    return core_->reader->call([&](Display* d) { return core_->contents(d, {Clock::now() + kReadBudget}, false); });
}

void X11Pasteboard::readContentsToKeep(KeepingReadProgress& into, milliseconds within) {
    const auto read = core_->reader->call([&](Display* d) {
        Core::Read r{Clock::now() + within, kKeepingReplyTimeout};
        r.progress = &into;
        return core_->contents(d, r, true);
    });
    into.finish(read.answered);
}

bool X11Pasteboard::setString(const std::string& text) {
    return setContents({{{"UTF8_STRING", {text.begin(), text.end()}, "UTF8_STRING", 8}}});
}

bool X11Pasteboard::setContents(const PasteboardContent& content) {
    bool ok = false;
    core_->connection->run([&](Display* d) { core_->own(d, content, ok); });
    return ok;
}

void X11Pasteboard::clear() {
    core_->connection->run([&](Display* d) {
        Core& c = *core_;
        const Time when = c.serverTime(d);
        c.lastClearTime = when;
        XSetSelectionOwner(d, c.clipboard, None, when);
        XSync(d, False);  // cleared for everyone by the time the call returns
        c.owning = false;
        c.ownedData.clear();
        {
            std::lock_guard lock(c.ownedMutex);
            c.owned = {};
        }
        std::erase_if(c.transfers, [&](const Transfer& t) { return t.reads == c.reads; });
        c.reads->reset();
        c.requestCount = 0;
        ++c.changeCount;
    });
}

bool X11Pasteboard::takeSelection(const std::string& text) {
    bool ok = false;
    core_->connection->run([&](Display* d) {
        core_->ownPrimary(d, text);
        ok = core_->owningPrimary;
    });
    return ok;
}

void X11Pasteboard::releaseSelection() {
    core_->connection->run([&](Display* d) {
        Core& c = *core_;
        if (c.owningPrimary && XGetSelectionOwner(d, c.primary) == c.window)
            XSetSelectionOwner(d, c.primary, None, CurrentTime);
        c.dropPrimary();
    });
}

bool X11Pasteboard::holdsSelection() {
    return core_->connection->call([&](Display*) { return core_->owningPrimary; });
}

bool X11Pasteboard::giveBackSelection(const std::optional<std::string>& previous) {
    bool ok = false;
    core_->connection->run([&](Display* d) {
        Core& c = *core_;
        // Someone selected something since: that is newer than what would be put back.
        if (!c.owningPrimary || XGetSelectionOwner(d, c.primary) != c.window) return c.dropPrimary();
        ok = true;
        if (previous) return c.ownPrimary(d, *previous);
        XSetSelectionOwner(d, c.primary, None, CurrentTime);
        c.dropPrimary();
    });
    return ok;
}

ClipboardHandOver X11Pasteboard::handToClipboardManager() {
    return core_->connection->call([&](Display* d) { return core_->handOver(d); });
}

void X11Pasteboard::holdFor(std::uint64_t window, const PasteboardContent& content) {
    auto reads = std::make_shared<ReadTally>();
    core_->connection->run([&](Display* d) {
        Core& c = *core_;
        std::erase_if(c.holds, [&](const Core::Hold& h) { return h.window == static_cast<Window>(window); });
        c.holds.push_back({static_cast<Window>(window), c.servedFor(d, content), reads});
    });
    std::lock_guard lock(core_->holdReadsMutex);
    core_->holdReads[static_cast<Window>(window)] = reads;
}

std::uint64_t X11Pasteboard::heldReadCount(std::uint64_t window) {
    std::lock_guard lock(core_->holdReadsMutex);
    const auto it = core_->holdReads.find(static_cast<Window>(window));
    return it == core_->holdReads.end() ? 0 : it->second->count();
}

void X11Pasteboard::releaseHold(std::uint64_t window) {
    core_->connection->run([&](Display*) {
        std::erase_if(core_->holds, [&](const Core::Hold& h) { return h.window == static_cast<Window>(window); });
    });
    std::lock_guard lock(core_->holdReadsMutex);
    core_->holdReads.erase(static_cast<Window>(window));
}

std::uint64_t X11Pasteboard::changeCount() { return core_->changeCount; }
std::uint64_t X11Pasteboard::readCount() { return core_->reads->count(); }

bool X11Pasteboard::fetchedBy(std::uint64_t window, std::uint64_t mark) {
    return core_->reads->fetchedSince(static_cast<XID>(window) & core_->clientBits, mark);
}

std::uint64_t X11Pasteboard::requestCount() { return core_->requestCount; }

}  // namespace vantrel::platform::desktop
