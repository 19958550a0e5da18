#pragma once

#include "platform/Platform.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "polish/PlatformEnglishSources.h"

namespace vantrel::test_support {

// The English sources the application reads (the recognizer's n-gram model and WordNet, which
// scripts/setup installs), read once per test program: spoken edits are tested as users get them.
inline const text::EnglishSources& installedEnglish() {
    static const std::shared_ptr<const text::EnglishSources> sources = [] {
        platform::Services services;
        platform::linux_audio::addLinuxLanguageSources(services);
        return quietEnglishSourcesOf(services);
    }();
    return *sources;
}

}  // namespace vantrel::test_support
