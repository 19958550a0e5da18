// A copy of the installed en-US model, damaged one file at a time at test time: each damage is
// found before PocketSphinx reads the file (it crashed reading a cut model definition, and read a
// cut language model past its buffers), and the decoder then says which file cannot be read.
#include "platform/linux/audio/PocketSphinxDecoder.h"
#include "platform/linux/audio/PocketSphinxModelCheck.h"
#include "platform/linux/audio/SphinxLanguageModelCheck.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

namespace vantrel::platform::linux_audio {
namespace {

namespace fs = std::filesystem;

void cutTo(const fs::path& file, double share) {
    fs::resize_file(file, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(file)) * share));
}

void garble(const fs::path& file) {
    std::mt19937 random(56);
    std::string bytes(fs::file_size(file), '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class PocketSphinxModelCheck : public ::testing::Test {
protected:
    memory::MemoryPlatform platform;
    PocketSphinxModel installed = PocketSphinxModel::standard();
    fs::path copy = platform.paths->temporary() / "model";

    // A fresh copy of the acoustic model; the language model and dictionary are the installed ones.
    PocketSphinxModel freshCopy() {
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy(installed.acousticModel, copy / "en-us", fs::copy_options::recursive);
        PocketSphinxModel model = PocketSphinxModel::inFolder(copy);
        model.languageModel = installed.languageModel;
        model.dictionary = installed.dictionary;
        return model;
    }
};

}  // namespace

TEST_F(PocketSphinxModelCheck, EveryDamageIsFoundBeforeTheLibraryReadsIt) {
    if (!installed.isInstalled()) GTEST_SKIP() << "the en-US model is not installed";
    EXPECT_EQ(findAcousticModelDamage(freshCopy().acousticModel), std::nullopt) << "the installed model is whole";
    struct Damage {
        const char* file;
        const char* how;
        std::function<void(const fs::path&)> make;
        const char* found;
    };
    const Damage damages[] = {
        {"mdef", "cut to half", [](const fs::path& f) { cutTo(f, 0.5); }, "cut short"},
        {"mdef", "emptied", [](const fs::path& f) { cutTo(f, 0); }, "cut short"},
        {"mdef", "short by one byte", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }, "cut short"},
        {"mdef", "garbled", garble, "not a model definition"},
        {"mdef", "a pipe",
         [](const fs::path& f) {
             fs::remove(f);
             ::mkfifo(f.c_str(), 0600);
         },
         "named pipe"},
        {"means", "cut to half", [](const fs::path& f) { cutTo(f, 0.5); }, "cut short"},
        {"variances", "garbled", garble, "not a parameter file"},
        {"transition_matrices", "cut to its header", [](const fs::path& f) { fs::resize_file(f, 100); }, "cut short"},
        {"sendump", "cut to half", [](const fs::path& f) { cutTo(f, 0.5); }, "cut short"},
        {"sendump", "cut inside its header", [](const fs::path& f) { fs::resize_file(f, 100); }, "cut short"},
        {"sendump", "garbled", garble, "not a senone dump"},
        {"feat.params", "cut inside a value", [](const fs::path& f) { fs::resize_file(f, 94); }, "cut short"},
        {"feat.params", "garbled", garble, "damaged"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(std::string(damage.file) + " " + damage.how);
        const auto model = freshCopy();
        damage.make(model.acousticModel / damage.file);
        const auto found = findAcousticModelDamage(model.acousticModel);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->rfind(std::string(damage.file) + ": ", 0), 0u) << *found;
        EXPECT_NE(found->find(damage.found), std::string::npos) << *found;
    }
}

// The text form of the model definition, made from the installed binary one by the library's own
// converter: whole it loads, cut it is refused.
TEST_F(PocketSphinxModelCheck, ATextModelDefinitionIsCheckedToo) {
    if (!installed.isInstalled()) GTEST_SKIP() << "the en-US model is not installed";
    const auto model = freshCopy();
    const auto text = model.acousticModel / "mdef";
    const std::string convert = "pocketsphinx_mdef_convert -text '" + (installed.acousticModel / "mdef").string() +
                                "' '" + text.string() + "' >/dev/null 2>&1";
    if (std::system(convert.c_str()) != 0) GTEST_SKIP() << "pocketsphinx_mdef_convert is not installed";
    EXPECT_EQ(findAcousticModelDamage(model.acousticModel), std::nullopt);
    cutTo(text, 0.5);
    const auto found = findAcousticModelDamage(model.acousticModel);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rfind("mdef: ", 0), 0u) << *found;
}

// The decoder a dictation or `vantrel-cli transcribe` loads: a cut model definition is the
// load's ordinary failure, not a crash inside the library.
TEST_F(PocketSphinxModelCheck, TheDecoderCannotLoadACutModelAndSaysSo) {
    if (!installed.isInstalled()) GTEST_SKIP() << "the en-US model is not installed";
    const auto model = freshCopy();
    cutTo(model.acousticModel / "mdef", 0.5);
    try {
        PocketSphinxDecoder decoder(model, std::make_shared<FlitePronouncer>());
        ADD_FAILURE() << "loaded a cut model";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind(
                "The speech model at " + (model.acousticModel / "mdef").string() + " cannot be read: cut short", 0),
            0u)
            << e.what();
    }
}

// The language model the recognizer and the sentence reader load: its binary form's header declares
// counts the library sizes its buffers by and then reads as far as they say. Each damage to a copy
// of the installed one is found by a look at its header and the few bytes it places; a text model
// is the library's to read, and whatever is not a regular file is refused unread.
TEST_F(PocketSphinxModelCheck, EveryDamageToTheLanguageModelIsFoundBeforeTheLibraryReadsIt) {
    if (!installed.isInstalled()) GTEST_SKIP() << "the en-US model is not installed";
    EXPECT_EQ(findLanguageModelDamage(installed.languageModel), std::nullopt) << "the installed model is whole";
    const auto size = fs::file_size(installed.languageModel);
    const auto overwrite = [](const fs::path& f, std::uintmax_t at, std::string_view bytes) {
        std::fstream(f, std::ios::binary | std::ios::in | std::ios::out).seekp(static_cast<std::streamoff>(at))
            << bytes;
    };
    struct Damage {
        const char* how;
        std::function<void(const fs::path&)> make;
        const char* found;  // nothing: not damage the check is to find
    };
    const Damage damages[] = {
        {"cut to 1,000 bytes", [](const fs::path& f) { fs::resize_file(f, 1000); }, "cut short"},
        {"cut to a third", [](const fs::path& f) { cutTo(f, 1.0 / 3); }, "cut short"},
        {"cut inside its counts", [](const fs::path& f) { fs::resize_file(f, 24); }, "cut short"},
        {"short by one byte", [size](const fs::path& f) { fs::resize_file(f, size - 1); }, "cut short"},
        {"a byte too many", [size](const fs::path& f) { fs::resize_file(f, size + 1); }, "damaged"},
        {"an order the reader has no room for", [&](const fs::path& f) { overwrite(f, 19, "\x09"); }, "order of 9"},
        {"no unigrams", [&](const fs::path& f) { overwrite(f, 20, std::string(4, '\0')); }, "impossible counts"},
        {"its last word unterminated", [&](const fs::path& f) { overwrite(f, size - 1, "x"); }, "word list holds"},
        {"a pipe",
         [](const fs::path& f) {
             fs::remove(f);
             ::mkfifo(f.c_str(), 0600);
         },
         "named pipe"},
        {"a link to /dev/zero",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink("/dev/zero", f);
         },
         "character device"},
        {"a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "folder"},
        {"twin: a text model", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "\\data\\\nngram 1=1\n"; },
         nullptr},
    };
    const auto copy = platform.paths->temporary() / "en-us.lm.bin";
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.how);
        fs::remove_all(copy);
        fs::copy_file(installed.languageModel, copy);
        damage.make(copy);
        const auto found = findLanguageModelDamage(copy);
        if (!damage.found) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_NE(found->find(damage.found), std::string::npos) << *found;
    }
}

// A language model cut to 1,000 bytes: the decoder a dictation loads says which file cannot be read
// and why, where the library read past its buffers.
TEST_F(PocketSphinxModelCheck, TheDecoderCannotLoadACutLanguageModelAndSaysSo) {
    if (!installed.isInstalled()) GTEST_SKIP() << "the en-US model is not installed";
    auto model = freshCopy();
    model.languageModel = copy / "en-us.lm.bin";
    fs::copy_file(installed.languageModel, model.languageModel);
    fs::resize_file(model.languageModel, 1000);
    try {
        PocketSphinxDecoder decoder(model, std::make_shared<FlitePronouncer>());
        ADD_FAILURE() << "loaded a cut language model";
    } catch (const std::runtime_error& e) {
        const std::string said = e.what();
        const auto start = "The speech model at " + model.languageModel.string() +
                           " cannot be read: cut short: its header declares at least ";
        EXPECT_EQ(said.rfind(start, 0), 0u) << said;
        EXPECT_TRUE(said.ends_with(" bytes, the file holds 1000")) << said;
    }
}

}  // namespace vantrel::platform::linux_audio
