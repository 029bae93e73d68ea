// Replaces a forked child with Program run with Args (argv[0] is Program);
// exits with status 127 when it cannot be started.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

namespace appgen::test {

[[noreturn]] inline void Exec_Program(const std::string& program,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace appgen::test
