// ApiDeclares: the imports the programs call outside the system, bound when the program is
// loaded: Roster's exports (roster/roster.h) and the network-management calls of the platform
// (win/netapi.h) that the account check and the account descriptions use. Domlist's
// GetTrustedDomains is declared by its own header; only the windowed program links it.
#pragma once

#include "roster/roster.h"
#include "win/netapi.h"
