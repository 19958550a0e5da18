#pragma once

// The sink a test plays into to speak into the microphone: its monitor is the process's default
// input. scripts/lib/services.sh names it in VANTREL_TEST_MICROPHONE_SINK for each desktop (and
// for the speech tests' own microphone); "virtual_mic" is the first desktop's.

#include <cstdlib>
#include <string>

namespace vantrel::testsupport {

inline std::string microphoneSink() {
    const char* sink = std::getenv("VANTREL_TEST_MICROPHONE_SINK");
    return sink && *sink ? sink : "virtual_mic";
}

}  // namespace vantrel::testsupport
