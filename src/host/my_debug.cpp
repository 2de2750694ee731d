/*
 * Forwards each message to the engine log at info level.
 */
#include "host/my_debug.h"

#include "platform/core/log.h"

void MyDebug::print(std::string_view str) { engine::log::info("###:{}", str); }
