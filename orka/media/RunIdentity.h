#pragma once
// The identity of a rendering run, which the chunks of a ranged recording
// carry so that the join takes chunks of one run only: a SHA-256 over the
// settings that shape the pictures and sound and over every file the run
// reads, its name and its bytes (a file that cannot be read counts as one
// that is missing).

#include <string>
#include <vector>

namespace Orka::Media
{

// 64 lowercase hexadecimal digits; the same settings and files give the same
// identity on any machine.
std::string RunIdentity(const std::string& settings, const std::vector<std::string>& files);

} // namespace Orka::Media
