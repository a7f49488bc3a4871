#pragma once
// Windows Installer operations: related products, components, uninstall, registration clean-up.
#include <string>
#include <vector>

namespace RemovalTool {
namespace Msi {

bool GetRelatedProductCode(const std::wstring& upgradeCode, std::wstring& productCode);
unsigned UninstallRelatedProduct(const std::wstring& upgradeCode);
std::vector<std::wstring> GetProductComponents(const std::wstring& productCode);
std::wstring PackGuid(const std::wstring& guid);

} // namespace Msi

void RemoveInstallerRegistration(const std::wstring& packedProductCode, const std::wstring& packedUpgradeCode,
                                 const std::vector<std::wstring>& packedComponents);

} // namespace RemovalTool
