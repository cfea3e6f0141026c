// The factory list of the module state, for the factories themselves.
#pragma once

#include <vector>

class COleObjectFactory;

void RegisterFactory(COleObjectFactory* f);
void UnregisterFactory(COleObjectFactory* f);
std::vector<COleObjectFactory*> ModuleFactories();
