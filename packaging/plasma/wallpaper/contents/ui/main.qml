// The Wisps wallpaper: the saver drawn inside the shell, paused while a
// maximized or full-screen window covers this screen on the current virtual
// desktop and activity (Plasma's task manager knows them), or while the
// wallpaper is not visible.
import QtQuick 2.15
import org.kde.taskmanager 0.1 as TaskManager
import org.example.wisps 1.0 as Wisps

Item {
    id: root

    // On a desktop the shell says which screen the wallpaper is on; the
    // lock screen's greeter does not, and shows over every window: nothing
    // pauses it there.
    readonly property bool onDesktop: typeof wallpaper !== "undefined" && !!wallpaper.parent
                                      && !!wallpaper.parent.screenGeometry
    // Windows that cover this screen now; the task manager's rows are this
    // screen's, desktop's and activity's windows.
    property int coveringWindows: 0

    function countCoveringWindows() {
        var count = 0;
        for (var row = 0; row < tasks.count; ++row) {
            var index = tasks.index(row, 0);
            if (tasks.data(index, TaskManager.AbstractTasksModel.IsMinimized))
                continue;
            if (tasks.data(index, TaskManager.AbstractTasksModel.IsMaximized)
                    || tasks.data(index, TaskManager.AbstractTasksModel.IsFullScreen))
                ++count;
        }
        coveringWindows = count;
    }

    Wisps.Saver {
        anchors.fill: parent
        paused: root.onDesktop && root.coveringWindows > 0
    }

    TaskManager.VirtualDesktopInfo { id: desktops }
    TaskManager.ActivityInfo { id: activities }

    TaskManager.TasksModel {
        id: tasks
        groupMode: TaskManager.TasksModel.GroupDisabled
        filterByScreen: root.onDesktop
        screenGeometry: root.onDesktop ? wallpaper.parent.screenGeometry : Qt.rect(0, 0, 0, 0)
        filterByVirtualDesktop: true
        virtualDesktop: desktops.currentDesktop
        filterByActivity: true
        activity: activities.currentActivity

        onDataChanged: root.countCoveringWindows()
        onCountChanged: root.countCoveringWindows()
        onModelReset: root.countCoveringWindows()
        onRowsMoved: root.countCoveringWindows()
    }
}
