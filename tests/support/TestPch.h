// The precompiled header of the test programs that do not use Qt: what nearly every test
// includes. A header only some tests need belongs in those tests, not here.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
