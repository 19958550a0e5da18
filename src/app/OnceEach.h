#pragma once

#include <mutex>
#include <set>

namespace vantrel {

// Which kinds of a notice were already told in this run: one alert per kind is enough to act on,
// one per occurrence would be noise. Any thread.
template <typename Kind>
class OnceEach {
public:
    // True the first time for `kind`, false ever after.
    bool first(Kind kind) {
        std::lock_guard lock(mutex_);
        return told_.insert(kind).second;
    }

private:
    std::mutex mutex_;
    std::set<Kind> told_;
};

}  // namespace vantrel
