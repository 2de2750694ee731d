#pragma once
// The debug-log writer of the online and host code: every line starts with "###:".
#include <string_view>

class MyDebug {
 public:
  static void print(std::string_view str);
};
