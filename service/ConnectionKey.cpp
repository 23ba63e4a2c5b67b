#include "ui/VornikBridge.h"

bool VornikBridge::connectionKey_MouseDown(int, int)
{
    return true;
}

bool VornikBridge::_EditCopy_Action()
{
    return true;
}
