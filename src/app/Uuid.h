#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

// A random (version 4) UUID, written upper-case as 8-4-4-4-12 hexadecimal digits.
class Uuid {
public:
    static Uuid random();

    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    bool operator==(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace vantrel
