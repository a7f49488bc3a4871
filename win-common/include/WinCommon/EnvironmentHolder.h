#pragma once
// Owns an environment block built for a token: the variables of the token's user and the
// system's, without the current process's own. For CreateProcessW with
// CREATE_UNICODE_ENVIRONMENT.
namespace WinCommon {

class EnvironmentHolder {
public:
  // A token of 0 gives the system's variables only. Throws WinException when no block can
  // be built.
  explicit EnvironmentHolder(void* token);
  ~EnvironmentHolder();
  EnvironmentHolder(const EnvironmentHolder&) = delete;
  EnvironmentHolder& operator=(const EnvironmentHolder&) = delete;

  void* Block() const { return block_; }

private:
  void* block_;
};

} // namespace WinCommon
