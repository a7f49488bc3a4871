/*
 * Turns an installer exit code into a fixed English sentence through one switch, with no system
 * call and no state. A code without a case gives an empty string, which tells the caller that it
 * has to supply its own wording, as the error popup does with "Installation error.".
 */
#include "MsiErrorText.h"

// The text is picked by exact match: 1603 gives "Fatal error during installation.", while 0 or
// 1602 falls to the default and gives an empty string.
std::wstring GetMsiErrorText(unsigned long code) {
  switch (code) {
  case 1601:
    return L"The Windows Installer Service could not be accessed. This can occur if the Windows Installer is not "
           L"correctly installed.";
  case 1603:
    return L"Fatal error during installation.";
  case 1604:
    return L"Installation suspended, incomplete.";
  case 1605:
    return L"This action is only valid for products that are currently installed.";
  case 1612:
    return L"The installation source for this product is not available. Verify that the source exists and that you "
           L"can access it.";
  case 1613:
    return L"You must install a Windows service pack that contains a newer version of the Windows Installer service.";
  case 1618:
    return L"Another installation is already in progress. Complete that installation before proceeding with this "
           L"install.";
  // 1619 and 1620 share one sentence, so the text alone does not tell them apart; the popup prints
  // the code beneath it.
  case 1619:
  case 1620:
    return L"This installation package could not be opened.";
  case 1623:
    return L"The language of this installation package is not supported by your system.";
  case 1625:
    return L"This installation is forbidden by system policy. Contact your system administrator.";
  case 1631:
    return L"The Windows Installer service failed to start. Contact your support personnel.";
  case 1632:
    return L"The Temp folder is on a drive that is full or is inaccessible.";
  case 1633:
    return L"This installation package is not supported by this processor type.";
  // 1635 and 1636 are paired in the same way, for update packages.
  case 1635:
  case 1636:
    return L"This update package could not be opened.";
  case 1637:
    return L"This update package cannot be processed by the Windows Installer service.";
  case 1638:
    return L"Another version of this product is already installed.";
  // This text reports a success with a restart to come, so a non-empty result does not by itself
  // mean a failure.
  case 1641:
    return L"The requested operation completed successfully. The system will be restarted so the changes can take "
           L"effect.";
  case 1643:
    return L"The update package is not permitted by software restriction policy.";
  case 1644:
    return L"One or more customizations are not permitted by software restriction policy.";
  case 1645:
    return L"The Windows Installer does not permit installation from a Remote Desktop Connection.";
  default:
    return std::wstring();
  }
}
