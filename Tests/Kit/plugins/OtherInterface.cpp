// A Qt plug-in that answers another interface id: the launcher must refuse it.
#include <QObject>
#include <QtPlugin>

namespace Kestavorn::TestPlugins
{
    class OtherInterface : public QObject
    {
        Q_OBJECT
        Q_PLUGIN_METADATA(IID "Kestavorn.SomethingElse")
    };
}

#include "OtherInterface.moc"
