#pragma once
// Joins the chunks of a ranged recording (each an .mp4 holding frames
// FIRST..END-1 of the same run, without sound) into one video: the video
// packets are copied, not encoded again, one chunk after the other, and the
// demo's music is mixed and encoded once for the whole run from the music
// starts the chunks describe; or, when the run's music was recorded beside
// the chunks (--record-music, given among them), its packets are copied too,
// once it is found to be of their run and to hold every music start they
// saw. Chunks may be given in any order; a missing,
// short, overlapping or differently encoded chunk refuses the join with a
// reason that names it, and nothing is left under the output's name.

#include <string>
#include <vector>

namespace Orka::Media
{

struct TJoinOptions
{
    // A music file that cannot be read leaves its part silent (said once on
    // standard error) instead of refusing the join.
    bool AllowMissingMusic = false;
};

// Music file names the chunks give are opened relative to the working
// directory (the demo's folder, as when recording). On success, *summary
// says what was written.
bool JoinChunks(const std::string& output, const std::vector<std::string>& chunks,
                std::string& error, std::string* summary = nullptr,
                const TJoinOptions& options = {});

} // namespace Orka::Media
