/*
 * Gives TObject's destructor its one definition, with the default behaviour.
 */
#include "rtl/object.h"

TObject::~TObject() = default;
