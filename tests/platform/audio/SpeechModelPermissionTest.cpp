// The speech "permission" and the recogniser agree on which model is there: the permission asks
// the installed recogniser, which resolves its model from the environment or the package's folder.
#include "platform/linux/audio/PocketSphinxRecognizer.h"
#include "platform/linux/core/LinuxPermissions.h"
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using linux_audio::PocketSphinxModel;
using linux_audio::PocketSphinxRecognizer;

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

class SpeechModelPermission : public ::testing::Test {
protected:
    void install(std::shared_ptr<SpeechRecognizer> recognizer) {
        Platform::update([&](Services& s) { s.speechRecognizer = std::move(recognizer); });
    }
    PermissionStatus status() const {
        return LinuxPermissions(LinuxPermissions::installedRecognizerHasModel, [] { return true; })
            .speechRecognitionStatus();
    }

    memory::MemoryPlatform platform;
    fs::path folder = platform.paths->temporary() / "speech-model";
};

TEST_F(SpeechModelPermission, FollowsTheFilesTheRecognizerLoads) {
    EXPECT_EQ(status(), PermissionStatus::Denied) << "no recogniser installed";
    install(std::make_shared<PocketSphinxRecognizer>(PocketSphinxModel::inFolder(folder)));
    EXPECT_EQ(status(), PermissionStatus::Denied);
    // The package's folder alone is not a model: the recogniser needs its three parts.
    fs::create_directories(folder / "en-us");
    EXPECT_EQ(status(), PermissionStatus::Denied);
    touch(folder / "en-us.lm.bin");
    EXPECT_EQ(status(), PermissionStatus::Denied);
    touch(folder / "cmudict-en-us.dict");
    EXPECT_EQ(status(), PermissionStatus::Authorized);
    fs::remove(folder / "en-us.lm.bin");
    EXPECT_EQ(status(), PermissionStatus::Denied);
}

// What is refused is said as the file that is missing or is something else, never as a permission;
// nothing is said while the model is there.
TEST_F(SpeechModelPermission, SaysWhichPartOfTheModelIsMissing) {
    const auto problem = [] {
        return LinuxPermissions(LinuxPermissions::installedRecognizerHasModel, [] { return true; })
            .speechRecognitionProblem();
    };
    EXPECT_EQ(problem(), "No speech recognizer is installed");
    install(std::make_shared<PocketSphinxRecognizer>(PocketSphinxModel::inFolder(folder)));
    EXPECT_EQ(problem(), "The speech model at " + (folder / "en-us").string() + " cannot be read: it does not exist");
    fs::create_directories(folder / "en-us");
    fs::create_directories(folder / "en-us.lm.bin");
    EXPECT_EQ(problem(), "The speech model at " + (folder / "en-us.lm.bin").string() +
                             " cannot be read: it is a folder, not a file");
    fs::remove(folder / "en-us.lm.bin");
    touch(folder / "en-us.lm.bin");
    touch(folder / "cmudict-en-us.dict");
    EXPECT_EQ(problem(), "");
}

TEST_F(SpeechModelPermission, HonoursTheModelFolderNamedInTheEnvironment) {
    fs::create_directories(folder / "en-us");
    touch(folder / "en-us.lm.bin");
    touch(folder / "cmudict-en-us.dict");
    ::setenv("VANTREL_SPEECH_MODEL_DIR", folder.c_str(), 1);
    install(std::make_shared<PocketSphinxRecognizer>());
    EXPECT_EQ(status(), PermissionStatus::Authorized);
    ::setenv("VANTREL_SPEECH_MODEL_DIR", (folder / "elsewhere").c_str(), 1);
    install(std::make_shared<PocketSphinxRecognizer>());
    EXPECT_EQ(status(), PermissionStatus::Denied);
    ::unsetenv("VANTREL_SPEECH_MODEL_DIR");
}

}  // namespace
}  // namespace vantrel::platform
