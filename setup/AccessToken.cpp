/*
 * Hands the shutdown-privilege request to Hook when set; otherwise does nothing.
 */
#include "AccessToken.h"

std::function<void()> TAccessToken::Hook;

void TAccessToken::EnableShutdownPrivilege() {
    if (Hook) Hook();
}
