#pragma once
// Internal: where a search spends its time. Off unless the search benchmark turns it on; then
// each scope below adds its time (inclusive of nested scopes) and one call to its label.
#include <map>
#include <string>

namespace RemovalTool {
namespace Detail {

struct ProfileEntry {
  double milliseconds = 0;
  unsigned long calls = 0;
};

void EnableProfile(bool on);
// What was gathered since the last call, by label; starts a new gathering.
std::map<std::string, ProfileEntry> TakeProfile();

class ProfileScope {
public:
  explicit ProfileScope(const char* label);
  ~ProfileScope();
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

private:
  const char* label_;
  long long start_;
};

} // namespace Detail
} // namespace RemovalTool
