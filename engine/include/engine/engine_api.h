// Export marker of the engine core (libengine_core.so), built with hidden visibility.
#pragma once

#define ENGINE_API __attribute__((visibility("default")))
