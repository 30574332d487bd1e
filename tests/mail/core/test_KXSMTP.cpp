/*
 * Tests the send session's hooks: each failure and success becomes a log line carrying the
 * recipient number and an outcome report, and success reports its outcome before its line. Further
 * cases cover AUTH data taken from the account, a detached session, the reconnect step run before
 * a new connection, and the sound player that plays a path only when its option is on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KXSMTP.h"
#include "KXSound.h"
#include "MMSystem.h"
#include "MemberTestSupport.h"

// Each failure code gives its step's label followed by the server reply. The no-sender code has no
// reply, code 9 gives an empty reason, and every failure reports (false, false).
TEST(KXSMTP, FailureLinesNameTheStepAndTheReply) {
    struct Case {
        int code;
        const char* reason;
    } cases[] = {
        {TSMTP::ErrorNoSender, "Error:NULL Address"},
        {TSMTP::ErrorMailFrom, "Error:MAIL FROM:550 no"},
        {TSMTP::ErrorRcptTo, "Error:MAIL TO:550 no"},
        {TSMTP::ErrorData, "Error:DATA:550 no"},
        {TSMTP::ErrorEndOfData, "Error:Message Period:550 no"},
        {9, ""},
    };
    for (const Case& c : cases) {
        TKXSMTP session;
        std::vector<std::string> lines;
        std::vector<std::pair<bool, bool>> outcomes;
        session.OnLog = [&](const AnsiString& line) { lines.push_back(line.std()); };
        // The "(7)" in each line comes from this callback.
        session.RecipientNumber = [] { return 7; };
        session.OnOutcome = [&](bool sent, bool lost) { outcomes.push_back({sent, lost}); };
        // The hooks take non-const char pointers, so the texts are passed as writable arrays.
        char to[] = "x@example.jp";
        char reply[] = "550 no";
        session.OnSendFailure(to, c.code, reply);
        EXPECT_EQ(lines, std::vector<std::string>{std::string("Failure:(7)x@example.jp -") + c.reason});
        EXPECT_EQ(outcomes, (std::vector<std::pair<bool, bool>>{{false, false}}));
    }
}

// A mail's success: the position is reported before the line, so that a
// mail known to have arrived is never sent again, whatever becomes of the
// line; the line goes to its own hook when there is one.
TEST(KXSMTP, SuccessReportsTheOutcomeBeforeItsLine) {
    for (bool ownHook : {false, true}) {
        SCOPED_TRACE(ownHook ? "success hook" : "log hook");
        TKXSMTP session;
        std::vector<std::string> events;
        session.OnLog = [&](const AnsiString& line) { events.push_back("log " + line.std()); };
        if (ownHook)
            session.OnSuccessLog = [&](const AnsiString& line) { events.push_back("success " + line.std()); };
        session.RecipientNumber = [] { return 7; };
        session.OnOutcome = [&](bool sent, bool lost) {
            events.push_back(std::string("outcome ") + (sent ? "sent" : "failed") + (lost ? " lost" : ""));
        };
        char to[] = "x@example.jp";
        session.OnSendSuccess(to);
        EXPECT_EQ(events, (std::vector<std::string>{"outcome sent", std::string(ownHook ? "success" : "log") +
                                                                         " Success:(7)x@example.jp"}));
    }
}

TEST(KXSMTP, AuthenticationDataComeFromTheAccountAndAnEmptyPasswordIsLogged) {
    TKXSMTP session;
    std::vector<std::string> lines;
    session.OnLog = [&](const AnsiString& line) { lines.push_back(line.std()); };
    session.Account.Authorization = "yes";
    session.Account.UserID = "user";
    EXPECT_TRUE(session.IsAuthorization());
    // The mechanism is passed by reference, and the call leaves it as it was.
    int mechanism = TSMTP::AuthLogin;
    char user[256] = {0}, password[256] = {0};
    // With a user set but no password the call fails and logs one error line, and a later call
    // succeeds once the password is set.
    EXPECT_FALSE(session.GetAuthorizationInfo(mechanism, user, password));
    EXPECT_EQ(lines, std::vector<std::string>{
                         "error:AUTH SMTP の情報が設定されていません。アカウントマネージャで設定してください。"});
    session.Account.Password = "pw";
    EXPECT_TRUE(session.GetAuthorizationInfo(mechanism, user, password));
    EXPECT_STREQ(user, "user");
    EXPECT_STREQ(password, "pw");
    EXPECT_EQ(mechanism, TSMTP::AuthLogin);
    session.Account.Authorization = "no";
    EXPECT_FALSE(session.IsAuthorization());
    // A detached session tells nobody.
    session.Detach();
    session.OnError("x");
    EXPECT_EQ(lines.size(), 1u);
}

TEST(KXSound, EachSoundPlaysItsOptionsPathOnlyWhenSwitchedOn) {
    DataFolder data;
    TestDM dm;
    std::vector<std::string> played;
    SetSoundRecorder([&](const AnsiString& path, UINT flags) {
        EXPECT_EQ(flags, SND_ASYNC);
        played.push_back(path.std());
    });
    dm->StartSoundFlag = true;
    dm->StartSoundPath = "/s/start.wav";
    dm->PauseSoundFlag = false;
    dm->PauseSoundPath = "/s/pause.wav";
    dm->EndSoundFlag = true;
    dm->EndSoundPath = "/s/end.wav";
    TKXSound sound;
    // Sound 1 is switched off and 3 is not a known sound; both reach the recorder with an empty
    // path.
    for (int i : {0, 1, 2, 3}) sound.Play(i);
    SetSoundRecorder(nullptr);
    EXPECT_EQ(played, (std::vector<std::string>{"/s/start.wav", "", "/s/end.wav", ""}));
    // Once the recorder is cleared, an empty path plays nothing and returns false.
    EXPECT_FALSE(sndPlaySoundA("", SND_ASYNC));
}

// Before a connection made anew after a wait: the log says why, then the
// engine's step before it (POP before SMTP) runs, and its refusal means no
// new connection.
TEST(KXSMTP, ReconnectingLogsWhyThenAsksTheStepBeforeTheNewConnection) {
    struct Case {
        const char* name;
        int step;  // 0: no step; 1: the step succeeds; 2: it fails
        bool goesOn;
    } cases[] = {{"no step", 0, true}, {"step succeeds", 1, true}, {"step fails", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKXSMTP session;
        std::vector<std::string> events;
        session.OnLog = [&](const AnsiString& line) { events.push_back(line.std()); };
        if (c.step != 0)
            session.BeforeReconnect = [&] {
                events.push_back("step");
                return c.step == 1;
            };
        // The reason line is logged first, then the step runs if one is set; the step's result
        // decides whether the new connection goes ahead.
        EXPECT_EQ(session.OnReconnect(), c.goesOn);
        std::vector<std::string> want = {"サーバーが接続を切断していたため、接続し直します"};
        if (c.step != 0) want.push_back("step");
        EXPECT_EQ(events, want);
    }
}
