/*
 * Ties a process token and an environment block to the lifetime of an object. A token that can't
 * be opened leaves a null handle, whereas a failed block throws, so that holder's destructor
 * doesn't run.
 */
#include "WinCommon/EnvironmentHolder.h"
#include "WinCommon/Exception.h"
#include "WinCommon/TokenHolder.h"

#include <windows.h>
#include <userenv.h>

namespace WinCommon {

TokenHolder::TokenHolder() : token_(nullptr) {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token))
    token_ = token;
}

TokenHolder::~TokenHolder() {
  if (token_ != nullptr)
    CloseHandle(token_);
}

EnvironmentHolder::EnvironmentHolder(void* token) : block_(nullptr) {
  if (!CreateEnvironmentBlock(&block_, token, FALSE))
    WINCOMMON_THROW_LAST_ERROR();
}

EnvironmentHolder::~EnvironmentHolder() { DestroyEnvironmentBlock(block_); }

} // namespace WinCommon
