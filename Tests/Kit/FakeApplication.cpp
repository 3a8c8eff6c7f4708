/*
 * Defines the constructor, which only passes name and key to Application.
 */
#include "FakeApplication.h"

namespace Kestavorn::TestKit
{
    FakeApplication::FakeApplication(QString const& p_Name, QString const& p_Key) : Application(p_Name, p_Key)
    {
    }
}
