#include "platform/Platform.h"

#include <stdexcept>

namespace vantrel::platform {
namespace {
std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}
// Never destroyed: threads of the services themselves (a queue's worker, an X connection's) may
// still ask for them while static objects go away at exit.
Services& servicesStorage() {
    static auto* const s = new Services;
    return *s;
}
}  // namespace

void Platform::install(Services services) {
    if (!services.clock || !services.mainQueue || !services.queues || !services.defaults ||
        !services.paths || !services.systemLog || !services.systemInfo || !services.permissions)
        throw std::invalid_argument("Platform::install: incomplete service set");
    std::lock_guard lock(servicesMutex());
    servicesStorage() = std::move(services);
}

void Platform::update(const std::function<void(Services&)>& change) {
    std::lock_guard lock(servicesMutex());
    change(servicesStorage());
}

Services Platform::current() {
    std::lock_guard lock(servicesMutex());
    const Services& s = servicesStorage();
    if (!s.clock) throw std::logic_error("Platform services used before Platform::install");
    return s;
}

}  // namespace vantrel::platform
