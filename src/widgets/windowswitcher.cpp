/*
 * Keeps one callback per target and runs it on request; registering a target again replaces its
 * callback.
 */
#include "widgets/windowswitcher.h"

void WindowSwitcher::setShower(MainTarget target, std::function<void()> show)
{
    m_showers[target] = std::move(show);
    emit registrationsChanged();
}

bool WindowSwitcher::show(MainTarget target)
{
    auto it = m_showers.find(target);
    if (it == m_showers.end())
        return false;
    it->second();
    return true;
}
