// The floor of the application's idle memory: one PocketSphinx decoder on the standard model, in a
// process that does nothing else, as pocketsphinx_continuous would hold it ("loaded"); then with
// the hints a fresh profile gives the recogniser, warmed on a tenth of a second of silence as the
// recogniser is warmed at launch ("with hints"). Prints both resident sizes in kB;
// bench/app/startup sets the application against them.
#include "platform/linux/audio/FlitePronouncer.h"
#include "platform/linux/audio/PocketSphinxDecoder.h"
#include "platform/linux/audio/PocketSphinxModel.h"
#include "speech/RecognitionHints.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

long statusField(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        long kb = 0;
        fields >> kb;
        return kb;
    }
    return -1;
}

void print(const char* stage) {
    std::printf("decoder %s: resident %ld kB, anonymous %ld kB\n", stage, statusField("VmRSS"), statusField("RssAnon"));
}

}  // namespace

int main() {
    using namespace vantrel;
    using namespace vantrel::platform::linux_audio;
    const auto model = PocketSphinxModel::standard();
    if (!model.isInstalled()) {
        std::fprintf(stderr, "the PocketSphinx model is not installed\n");
        return 1;
    }
    try {
        PocketSphinxDecoder decoder(model, std::make_shared<FlitePronouncer>());
        print("loaded");
        decoder.applyHints(RecognitionHints::contextualStrings({}));
        const std::vector<std::int16_t> silence(static_cast<std::size_t>(PocketSphinxDecoder::sampleRate / 10), 0);
        decoder.startUtterance();
        decoder.process(silence.data(), silence.size());
        decoder.endUtterance();
        print("with hints");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the decoder did not load: %s\n", e.what());
        return 1;
    }
    return 0;
}
