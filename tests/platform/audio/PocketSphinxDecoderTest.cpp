// One PocketSphinx decoder over many requests' hints, on flite speech.
#include "dictation/VoiceCommand.h"
#include "platform/linux/audio/PocketSphinxDecoder.h"
#include "platform/linux/audio/SndAudioFile.h"
#include "platform/memory/MemoryPlatform.h"

#include "SpeechFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <thread>

namespace vantrel::speechtest {
namespace {

using platform::linux_audio::FlitePronouncer;
using platform::linux_audio::PocketSphinxDecoder;
using platform::linux_audio::PocketSphinxModel;
using platform::linux_audio::SndAudioFile;

std::vector<std::int16_t> samplesOf(const std::filesystem::path& wav) {
    auto file = SndAudioFile::openForReading(wav);
    std::vector<std::int16_t> out;
    for (;;) {
        auto buffer = platform::AudioPCMBuffer::make(file->processingFormat(), 4096);
        file->read(buffer, 4096);
        if (buffer.frameLength == 0) break;
        for (std::uint32_t i = 0; i < buffer.frameLength; ++i)
            out.push_back(static_cast<std::int16_t>(std::lround(buffer.channels[0][i] * 32767.0f)));
    }
    return out;
}

std::string recognize(PocketSphinxDecoder& decoder, const std::vector<std::int16_t>& samples) {
    decoder.startUtterance();
    for (std::size_t at = 0; at < samples.size(); at += 1024)
        decoder.process(samples.data() + at, std::min<std::size_t>(1024, samples.size() - at));
    return decoder.endUtterance().formattedString;
}

// Every word a hint brings stays in the decoder's dictionary, so one that serves for weeks
// collects many: names of people and applications, acronyms, learned words. However many, the
// decoder recognizes as before and still hears the names hinted now. (This PocketSphinx corrupts a
// loaded language model once ten words have been added to it, and the next search that weighed
// one of them crashed.)
TEST(PocketSphinxDecoder, WordsHintsBroughtOverManyRequestsLeaveItWhole) {
    platform::memory::MemoryPlatform p;
    const std::string plain = "the quarterly numbers came in higher than expected";
    const std::string named = "please forward the invoice to Zovi Ridi before friday";
    const auto plainWav = p.paths->temporary() / "plain.wav";
    const auto namedWav = p.paths->temporary() / "named.wav";
    ASSERT_TRUE(synthesize(plain, plainWav));
    ASSERT_TRUE(synthesize(named, namedWav));

    PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    // Made-up names no dictionary has, eight for each of four requests.
    const std::string syllables[] = {"ka", "lo", "mi", "ru", "ve", "zo", "ta", "ne"};
    for (int request = 0; request < 4; ++request) {
        std::vector<std::string> hints;
        for (int i = 0; i < 8; ++i) {
            std::string name = syllables[request] + syllables[i] + syllables[(i + request) % 8] + "n";
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            hints.push_back(name);
        }
        // And hints with no word a recognizer could learn: punctuation, symbols, letters flite
        // has no rule for.
        hints.insert(hints.end(), {"", "--", "C++ (beta),", "\u00e9t\u00e9 na\u00efve", "\U0001F600"});
        decoder.applyHints(hints);
    }
    const std::string plainHeard = recognize(decoder, samplesOf(plainWav));
    EXPECT_LE(wordErrorRate(plain, plainHeard), 0.25) << plainHeard;

    decoder.applyHints({"SaaS", "Vantrel", "Zovi Ridi", "developers", "founders", "operators"});
    const std::string namedHeard = recognize(decoder, samplesOf(namedWav));
    EXPECT_NE(namedHeard.find("Zovi Ridi"), std::string::npos) << namedHeard;
    EXPECT_LE(wordErrorRate(named, namedHeard), 0.25) << namedHeard;
}

const std::string kReport = "please send the quarterly report to the finance team before noon today";

// A fresh decoder streaming a recording hears its opening through the model's default
// normalisation; given the whole recording it normalises by the recording's own mean and hears
// the opening as well as the rest. The running estimate streaming goes on from is left alone.
TEST(PocketSphinxDecoder, AWholeRecordingIsHeardFromItsFirstWord) {
    platform::memory::MemoryPlatform p;
    const auto wav = p.paths->temporary() / "report.wav";
    ASSERT_TRUE(synthesize(kReport, wav, "rms"));
    const auto samples = samplesOf(wav);

    PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    const auto before = decoder.liveNormalisation();
    ASSERT_FALSE(before.empty());
    const std::atomic<bool> goOn{false};
    const std::string whole = decoder.decodeWhole(samples, goOn).formattedString;
    EXPECT_GE(openingHeard(kReport, whole), 3) << whole;
    EXPECT_LE(wordErrorRate(kReport, whole), 0.2) << whole;
    EXPECT_EQ(decoder.liveNormalisation(), before);
    // Decoded again, streamed in between: the same words.
    recognize(decoder, samples);
    EXPECT_EQ(decoder.decodeWhole(samples, goOn).formattedString, whole);

    // A decode told to stop (a timeout, a cancel) does not start, and leaves the decoder as it
    // found it: the next decode hears the same words.
    const std::atomic<bool> stop{true};
    const auto streamed = decoder.liveNormalisation();
    EXPECT_EQ(decoder.decodeWhole(samples, stop).formattedString, "");
    EXPECT_EQ(decoder.liveNormalisation(), streamed);
    EXPECT_EQ(decoder.decodeWhole(samples, goOn).formattedString, whole);
}

// What one decoder learned of a speaker's sound, handed to a fresh one (as a new start is), lets
// the fresh one hear a sentence's opening as the first; a fresh decoder without it does no better.
TEST(PocketSphinxDecoder, ALearnedNormalisationCarriesToAFreshDecoder) {
    platform::memory::MemoryPlatform p;
    const auto earlier = p.paths->temporary() / "earlier.wav";
    const auto report = p.paths->temporary() / "report.wav";
    ASSERT_TRUE(synthesize("the quarterly numbers came in higher than expected", earlier, "rms"));
    ASSERT_TRUE(synthesize(kReport, report, "rms"));

    std::vector<float> learned;
    {
        PocketSphinxDecoder first(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
        recognize(first, samplesOf(earlier));
        learned = first.liveNormalisation();
    }
    PocketSphinxDecoder fresh(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    const std::string withoutIt = recognize(fresh, samplesOf(report));
    PocketSphinxDecoder started(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    ASSERT_TRUE(started.setLiveNormalisation(learned));
    const std::string withIt = recognize(started, samplesOf(report));
    EXPECT_GE(openingHeard(kReport, withIt), 3) << withIt;
    EXPECT_LE(wordErrorRate(kReport, withIt), wordErrorRate(kReport, withoutIt)) << withIt << " / " << withoutIt;
    EXPECT_FALSE(started.setLiveNormalisation({1.0f, 2.0f}));  // not a cepstrum of this model
}

// A decode of a long recording told to stop (a cancel, a timeout) ends within about a second of
// audio's search, not after the whole recording; the decoder is left whole for the next one.
TEST(PocketSphinxDecoder, AWholeDecodeStopsWhenTold) {
    platform::memory::MemoryPlatform p;
    const auto wav = p.paths->temporary() / "long.wav";
    const std::string passage =
        "here is the plan for next week on monday we meet with the design team to agree on the new layout on "
        "tuesday and wednesday the engineers build the first version and on thursday we test it with five "
        "customers if the tests go well we release it to everyone on friday morning";
    ASSERT_TRUE(synthesize(passage, wav, "rms"));
    const auto once = samplesOf(wav);
    std::vector<std::int16_t> samples;
    while (samples.size() < static_cast<std::size_t>(60 * PocketSphinxDecoder::sampleRate))
        samples.insert(samples.end(), once.begin(), once.end());

    PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    // What a second of audio's search costs on this machine now: on a processor shared with other
    // work it takes more than a second.
    const std::atomic<bool> goOn{false};
    const std::vector<std::int16_t> oneSecond(once.begin(),
                                              once.begin() + static_cast<std::ptrdiff_t>(PocketSphinxDecoder::sampleRate));
    const auto timedAt = std::chrono::steady_clock::now();
    decoder.decodeWhole(oneSecond, goOn);
    const std::chrono::duration<double> aSecondsSearch = std::chrono::steady_clock::now() - timedAt;
    std::atomic<bool> stop{false};
    std::string stopped;
    std::thread decode([&] { stopped = decoder.decodeWhole(samples, stop).formattedString; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto toldAt = std::chrono::steady_clock::now();
    stop = true;
    decode.join();
    const std::chrono::duration<double> afterStop = std::chrono::steady_clock::now() - toldAt;
    // A second of audio's search and the utterance's end, with room for a loaded machine.
    EXPECT_LT(afterStop.count(), std::max(2.0, 3 * aSecondsSearch.count())) << aSecondsSearch.count();
    EXPECT_LT(comparableWords(stopped).size(), comparableWords(passage).size()) << stopped;

    const auto reportWav = p.paths->temporary() / "report.wav";
    ASSERT_TRUE(synthesize(kReport, reportWav, "rms"));
    EXPECT_LE(wordErrorRate(kReport, decoder.decodeWhole(samplesOf(reportWav), goOn).formattedString), 0.2);
}

// A command said in the middle of ordinary speech is written where the decoder without the commands
// missed its words ("you lying", "airline" for "new line"; "scratch out", "scratch but" where a
// voice drops the "th" of "that" after "scratch" or runs the two words together); the same words in ordinary speech keep what the
// decoder without the commands heard of them ("a new line of products" does not lose its "a" to
// "in new line", "scratch the surface" is not "scratch that surface"), and words that sound like a
// command said in one breath are never heard as one ("scratch at", "scratch it", "delete it", nor
// "scratch out" said first).
// Each recording is heard whole, as the file transcription hears it.
TEST(PocketSphinxDecoder, ACommandSaidInSpeechIsWrittenAndOrdinarySpeechKeepsItsWords) {
    platform::memory::MemoryPlatform p;
    struct Said {
        std::string sentence;
        std::vector<std::string> voices;
        std::string command;  // the command it says, if any
    };
    const std::vector<std::string> all{"rms", "slt", "awb", "kal16"};
    const Said said[] = {
        {"we will leave at noon new line bring your coats", all, "new line"},
        {"please buy some apples and pears scratch that just apples", {"awb", "kal16"}, "scratch that"},
        // A voice that runs "scratch that" together ("scratch but" as two words).
        {"the report is due on friday scratch that it is due on monday", {"awb"}, "scratch that"},
        {"they launched a new line of products last spring", all, ""},
        {"we only scratch the surface of the problem", {"rms", "awb"}, ""},
        {"please delete the old files before you leave", {"slt", "kal16"}, ""},
        {"the dog will scratch at the door all night", all, ""},
        {"the cat will scratch it if you leave it there", {"rms", "awb", "kal16"}, ""},
        {"please delete it before the meeting starts", {"rms", "awb", "kal16"}, ""},
        // Said first, a take-back has nothing to take back: words like it there stay words.
        {"scratch out the old name and write the new one", {"awb"}, ""},
    };
    PocketSphinxDecoder plain(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
    PocketSphinxDecoder commands(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>(),
                                 VoiceCommand::spokenPhrases());
    // The commands join the hint model with a request's first hints, as the start's pre-warm gives
    // them, as well as without any.
    PocketSphinxDecoder hinted(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>(),
                               VoiceCommand::spokenPhrases());
    hinted.applyHints({"Vantrel", "SaaS"});
    const std::atomic<bool> goOn{false};
    std::map<std::string, std::pair<int, int>> written;  // by command: without, with
    int writtenHinted = 0, ordinaryChanged = 0;
    for (std::size_t i = 0; const Said& s : said)
        for (const auto& voice : s.voices) {
            const auto wav = p.paths->temporary() / (voice + std::to_string(i++) + ".wav");
            ASSERT_TRUE(synthesize(s.sentence, wav, voice));
            const auto samples = samplesOf(wav);
            const std::string without = plain.decodeWhole(samples, goOn).formattedString;
            const std::string with = commands.decodeWhole(samples, goOn).formattedString;
            const std::string withHints = hinted.decodeWhole(samples, goOn).formattedString;
            SCOPED_TRACE(voice + ": " + s.sentence + "\n  without: " + without + "\n  with:    " + with +
                         "\n  hinted:  " + withHints);
            if (!s.command.empty()) {
                written[s.command].first += without.find(s.command) != std::string::npos;
                written[s.command].second += with.find(s.command) != std::string::npos;
                writtenHinted += s.command == "new line" && withHints.find("new line") != std::string::npos;
            } else {
                ordinaryChanged += comparableWords(with) != comparableWords(without);
                for (const auto& heard : {with, withHints}) {
                    EXPECT_EQ(heard.find("scratch that"), std::string::npos);
                    EXPECT_EQ(heard.find("delete that"), std::string::npos);
                }
            }
        }
    // Without the commands: two voices of four.
    EXPECT_GE(written["new line"].second, 3) << written["new line"].first;
    EXPECT_GE(writtenHinted, 3);
    // Without the commands: none.
    EXPECT_EQ(written["scratch that"].second, 3) << written["scratch that"].first;
    for (const auto& [command, counts] : written) EXPECT_GE(counts.second, counts.first) << command;
    EXPECT_LE(ordinaryChanged, 1);
}

// Two sentences four seconds apart, decoded whole and streamed: the words after the pause are timed
// where they were said, not four seconds early (the decoder drops the silence it hears before its
// search, and counted only the frames it kept). Two decodes of one recording meet at a pause by
// these times; early by a pause, the words of the one overlap the other's and are written twice.
TEST(PocketSphinxDecoder, WordsAreTimedWhereTheyWereSaidPausesIncluded) {
    platform::memory::MemoryPlatform p;
    const auto firstWav = p.paths->temporary() / "first.wav";
    const auto secondWav = p.paths->temporary() / "second.wav";
    ASSERT_TRUE(synthesize("the quarterly numbers came in higher than expected", firstWav, "rms"));
    ASSERT_TRUE(synthesize("please forward the invoice before friday", secondWav, "rms"));
    const auto first = samplesOf(firstWav);
    const auto second = samplesOf(secondWav);
    constexpr double kPause = 4.0;
    const auto pauseSamples = static_cast<std::size_t>(kPause * PocketSphinxDecoder::sampleRate);
    const double secondAt = static_cast<double>(first.size() + pauseSamples) / PocketSphinxDecoder::sampleRate;
    const double end = secondAt + static_cast<double>(second.size()) / PocketSphinxDecoder::sampleRate;

    // Each case starts with a lead of silence, which the decoder's voice detection drops too.
    for (const double lead : {0.0, 1.5}) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(lead * PocketSphinxDecoder::sampleRate), 0);
        samples.insert(samples.end(), first.begin(), first.end());
        samples.insert(samples.end(), pauseSamples, 0);
        samples.insert(samples.end(), second.begin(), second.end());

        PocketSphinxDecoder decoder(PocketSphinxModel::standard(), std::make_shared<FlitePronouncer>());
        const std::atomic<bool> goOn{false};
        const auto whole = decoder.decodeWhole(samples, goOn);
        decoder.startUtterance();
        for (std::size_t at = 0; at < samples.size(); at += 1024)
            decoder.process(samples.data() + at, std::min<std::size_t>(1024, samples.size() - at));
        const auto streamed = decoder.endUtterance();
        for (const auto* transcription : {&whole, &streamed}) {
            SCOPED_TRACE(transcription->formattedString + " (lead " + std::to_string(lead) + " s)");
            ASSERT_FALSE(transcription->segments.empty());
            const auto quarterly = std::find_if(transcription->segments.begin(), transcription->segments.end(),
                                                [](const auto& w) { return w.substring == "quarterly"; });
            const auto forward = std::find_if(transcription->segments.begin(), transcription->segments.end(),
                                              [](const auto& w) { return w.substring == "forward"; });
            ASSERT_NE(quarterly, transcription->segments.end());
            ASSERT_NE(forward, transcription->segments.end());
            // Each the second word of its sentence.
            EXPECT_NEAR(quarterly->timestamp, lead + 0.2, 0.35);
            EXPECT_NEAR(forward->timestamp, lead + secondAt + 0.4, 0.35);
            for (const auto& word : transcription->segments)
                EXPECT_LE(word.timestamp + word.duration, lead + end + 0.3);
        }
    }
}

}  // namespace
}  // namespace vantrel::speechtest
