#pragma once
// Owns the access token of the current process.
namespace WinCommon {

class TokenHolder {
public:
  // Opens the token with TOKEN_ALL_ACCESS; on failure the handle is 0 (nothing is thrown).
  TokenHolder();
  ~TokenHolder();
  TokenHolder(const TokenHolder&) = delete;
  TokenHolder& operator=(const TokenHolder&) = delete;

  void* Handle() const { return token_; }

private:
  void* token_;
};

} // namespace WinCommon
