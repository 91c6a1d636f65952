#pragma once
// The game's face of the stored player record: the game's own fields, appended after the
// infrastructure's base fields, and typed accessors for them. Nothing here saves; callers save
// through Infrastructure::Profile::Save() when they are done.
//
// Main thread only.

#include <string>

#include "framework/config/crypto_int.h"
#include "game/config/config.h"
#include "services/profile/profile.h"

namespace Orra {

struct ProfileModel : Infrastructure::Profile::DatabaseOf<ProfileModel> {
    float playerHp = 100; // carried from level to level in campaign and bonus modes
    Torvik::CryptoInt skinId = 0;
    Model::FTUE firstTime;
    Torvik::CryptoInt bonusTimes = 1;
    bool bonusFlag = false; // latch of the bonus-level rule
    Torvik::CryptoInt currentLevel = 0;
    bool currentLevelFlag = false; // between the start of a level and its win
    Torvik::CryptoInt currentChallengeLevel = 0;
    Torvik::CryptoInt dailyAwardIndex = 0;
    Torvik::CryptoInt luckyLevel = 10; // stored, read by nothing
    bool youtube = false;
    // Position in the lucky-spin sequence: its own counter, so that daily rewards and lucky spins do
    // not move each other on. Records written before it existed read 0.
    Torvik::CryptoInt luckySpinAwardIndex = 0;
    ENG_FIELDS(playerHp, skinId, firstTime, bonusTimes, bonusFlag, currentLevel, currentLevelFlag,
               currentChallengeLevel, dailyAwardIndex, luckyLevel, youtube, luckySpinAwardIndex)
};

class Profile {
public:
    // Registers ProfileModel as the stored record type; runs once (later calls do nothing).
    static void Initialize();
    // Adds Initialize to start-up phase 3, before the profile is first loaded.
    static void RegisterStartupHooks();

    // The live record. Throws std::logic_error when the record in use is not a ProfileModel
    // (Initialize did not run). Replaced when the profile loads: do not keep the reference.
    static ProfileModel& Data();

    static float PlayerHp() { return Data().playerHp; }
    static void SetPlayerHp(float hp) { Data().playerHp = hp; }
    static Model::FTUE& FirstTime() { return Data().firstTime; }
    static int BonusTimes() { return Data().bonusTimes; }
    static void SetBonusTimes(int v) { Data().bonusTimes = v; }
    static bool CurrentLevelFlag() { return Data().currentLevelFlag; }
    static void SetCurrentLevelFlag(bool v) { Data().currentLevelFlag = v; }
    static int CurrentLevel() { return Data().currentLevel; }
    static void SetCurrentLevel(int v) { Data().currentLevel = v; }
    static int CurrentChallengeLevel() { return Data().currentChallengeLevel; }
    static void SetCurrentChallengeLevel(int v) { Data().currentChallengeLevel = v; }
    static int DailyAwardIndex() { return Data().dailyAwardIndex; }
    static void SetDailyAwardIndex(int v) { Data().dailyAwardIndex = v; }
    static int LuckySpinAwardIndex() { return Data().luckySpinAwardIndex; }
    static void SetLuckySpinAwardIndex(int v) { Data().luckySpinAwardIndex = v; }
    static bool Youtube() { return Data().youtube; }
    static void SetYoutube(bool v) { Data().youtube = v; }
    // The base record's campaign level (`campainLevel`, starts at 1).
    static int CampaignLevel();
    static void SetCampaignLevel(int v);

    static int SkinId() { return Data().skinId; }
    // Stores the skin and logs "use_skin" with "skin_id" (default parameters appended).
    static void SetSkinId(int id);
    // Skin n is owned when the profile's items hold "Skin_" + n.
    static std::string SkinItem(int id);
    static bool HasSkin(int id);
    // Logs "unlock_skin" with "skin_id" (also for an owned skin), then adds the item. True when it
    // was added, false when the skin was owned already.
    static bool UnlockSkin(int skinId);

    // The bonus-level rule for the current profile level L, with `bonus` of the static configuration:
    // L qualifies when L >= minLevel and (L - minLevel) is a multiple of interval (interval 0 or less:
    // only L == minLevel). A qualifying level answers true once: the first call sets the latch, later
    // calls at that level answer false; a level that does not qualify clears the latch. It changes the
    // record, so only the main menu may ask.
    static bool IsBonusLevel();

    // The analytics level counter, kept by the playing state: a level start counts once until the
    // level is won, so retries of a lost level report the same number and the counter equals 1 + the
    // levels won. Returns the number to report.
    static int CountLevelStart();
    static void CountLevelWin() { SetCurrentLevelFlag(false); }
};

} // namespace Orra
