/*
 * Turns the exception in flight into text by rethrowing it and catching it by type.
 */
#include "CaughtException.h"

#include <exception>

namespace GuiFramework {

std::string DescribeCaughtException() {
  try {
    // Outside a handler this would end the process through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return std::string("std::exception: ") + e.what();
  } catch (unsigned code) {
    return "unsigned " + std::to_string(code);
  } catch (int code) {
    return "int " + std::to_string(code);
  } catch (...) {
    return "an exception of unknown type";
  }
}

} // namespace GuiFramework
