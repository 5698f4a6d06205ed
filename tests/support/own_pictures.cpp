/*
 * Brings the game up on its own pictures, writing the files for scores and settings before the
 * game starts.
 */
#include "support/own_pictures.h"

#include "support/fresh_start.h"

#include "game/game.h"

namespace harness {

OnOwnPictures::OnOwnPictures(const std::string& scores, const std::string& settings)
{
    harness::FreshStart();
    if (!scores.empty()) folders_.WriteScores(scores);
    if (!settings.empty()) folders_.WriteSettings(settings);
    StartOnGamePictures(1000);
    InitGame();
}

}  // namespace harness
