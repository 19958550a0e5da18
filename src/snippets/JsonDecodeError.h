#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// A stored JSON document or record that does not have the expected shape. It names where
// ("snippets[2].category") and what is wrong, never the stored value: values may be the user's
// private text, and this message ends up in the log.
class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(std::string path, std::string problem)
        : std::runtime_error(path.empty() ? problem : path + ": " + problem),
          path_(std::move(path)),
          problem_(std::move(problem)) {}

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

}  // namespace vantrel
