#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vantrel::desktop {

// A fixture with a folder of its own under /tmp for what a test makes (displays' configuration,
// sockets, homes), removed with everything in it when the test ends.
class ScratchFolderTest : public ::testing::Test {
protected:
    explicit ScratchFolderTest(const std::string& name) : scratch(make(name)) {}
    ~ScratchFolderTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    const std::filesystem::path scratch;

private:
    static std::filesystem::path make(const std::string& name) {
        std::string pattern = "/tmp/vantrel-" + name + "-XXXXXX";
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }
};

}  // namespace vantrel::desktop
