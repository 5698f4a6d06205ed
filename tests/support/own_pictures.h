// The game up on its own pictures, the art tool's in the build's data folder, with folders of its
// own for scores and settings: what a player sees, for tests that read text off the frames.
#pragma once

#include <string>

#include "support/game_harness.h"

namespace harness {

// A fresh start; `scores` and `settings`, where not empty, as the files the game finds; the window
// and display up with the clock at 1000 ms and the game started (InitGame). Neither file is read
// yet: the test calls LoadScores and LoadSettings as the game would.
class OnOwnPictures {
public:
    explicit OnOwnPictures(const std::string& scores = "", const std::string& settings = "");

private:
    KeptFolders folders_;
};

}  // namespace harness
