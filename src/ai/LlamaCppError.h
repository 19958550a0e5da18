#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vantrel {

// Errors of the llama.cpp bridge and of the decoding loop.
class LlamaCppError : public std::exception {
public:
    enum class Code {
        modelLoadFailed,
        contextInitFailed,
        tokenizationFailed,
        decodeFailed,
        samplerFailed,
        fileNotFound,
        modelNotLoaded,
        contextNotInitialized,
    };

    static LlamaCppError modelLoadFailed(std::string m) { return {Code::modelLoadFailed, std::move(m), 0}; }
    static LlamaCppError contextInitFailed(std::string m) { return {Code::contextInitFailed, std::move(m), 0}; }
    static LlamaCppError tokenizationFailed(std::string m) { return {Code::tokenizationFailed, std::move(m), 0}; }
    static LlamaCppError decodeFailed(std::int32_t result) { return {Code::decodeFailed, {}, result}; }
    static LlamaCppError samplerFailed(std::string m) { return {Code::samplerFailed, std::move(m), 0}; }
    static LlamaCppError fileNotFound(std::string path) { return {Code::fileNotFound, std::move(path), 0}; }
    static LlamaCppError modelNotLoaded() { return {Code::modelNotLoaded, {}, 0}; }
    static LlamaCppError contextNotInitialized() { return {Code::contextNotInitialized, {}, 0}; }

    Code code() const { return code_; }
    const std::string& message() const { return message_; }
    std::int32_t decodeResult() const { return decodeResult_; }
    const std::string& description() const { return description_; }
    // The case name with its payload: fileNotFound("/path"), decodeFailed(1).
    std::string caseName() const;
    const char* what() const noexcept override { return description_.c_str(); }

private:
    LlamaCppError(Code code, std::string message, std::int32_t decodeResult);

    Code code_;
    std::string message_;
    std::int32_t decodeResult_;
    std::string description_;
};

}  // namespace vantrel
