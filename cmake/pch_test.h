// Headers every test program includes, compiled once per test program.
#pragma once

#include "cmake/pch_std.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
