#include "app/ui/windowregistry.h"

#include "app/ui/mdiform1.h"

void RegisterMainWindows(MDIForm1 &master)
{
    (void)master;
}
