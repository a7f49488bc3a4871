#pragma once
// The engine's logging statements (module tag "RemovalTool").
#include "Log/Statement.h"

#define RT_LOG_INFO(message_) LOG_INFO(L"RemovalTool", message_)
#define RT_LOG_WARNING(message_) LOG_WARNING(L"RemovalTool", message_)
#define RT_LOG_ERROR(message_) LOG_ERROR(L"RemovalTool", message_)
