// The control's class library in one include: objects and runtime classes, dispatch maps and
// control errors, the control and property-page bases, class factories, the module and its
// resources, registration helpers and the design-time canvas.
#pragma once

#include "mfc/canvas.h"
#include "mfc/control.h"
#include "mfc/dispatch.h"
#include "mfc/factory.h"
#include "mfc/module.h"
#include "mfc/object.h"
#include "mfc/property_page.h"
#include "mfc/registration.h"
