#include "platform/Platform.h"

#include <stdexcept>

namespace vantrel::platform {
namespace {
std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}
Services& servicesStorage() {
    static Services s;
    return s;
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
