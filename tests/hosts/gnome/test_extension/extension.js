// For the tests: what no outside client may do under mutter (see a
// window's place in the scene, maximize another client's window), offered
// on the session bus as org.example.WispsTest, and the overview the Shell
// starts in hidden.
// Joined after the Shell's form (packaging/gnome-shell/imports.js.in or
// modules.js.in), which brings Gio, GLib, Meta and Main.

const INTERFACE = `<node><interface name="org.example.WispsTest">
  <method name="Windows"><arg type="s" direction="out"/></method>
  <method name="Act"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="b" direction="out"/></method>
  <method name="Background"><arg type="s" direction="out"/></method>
</interface></node>`;

function describe(window) {
    const actor = window.get_compositor_private();
    const rect = window.get_frame_rect();
    let holder = actor;
    while (holder && holder !== Main.layoutManager._backgroundGroup)
        holder = holder.get_parent();
    const [stageX, stageY] = actor ? actor.get_transformed_position() : [0, 0];
    return {
        appId: window.get_wm_class(),
        inBackground: actor !== null && holder === Main.layoutManager._backgroundGroup,
        stageX, stageY,
        shown: actor !== null && actor.visible && actor.is_mapped(),
        skipTaskbar: window.skip_taskbar,
        focused: window.has_focus(),
        monitor: window.get_monitor(),
        x: rect.x, y: rect.y, width: rect.width, height: rect.height,
        maximized: window.get_maximized() === Meta.MaximizeFlags.BOTH,
        fullscreen: window.fullscreen,
        minimized: window.minimized,
    };
}

const ACTIONS = {
    maximize: w => w.maximize(Meta.MaximizeFlags.BOTH),
    unmaximize: w => w.unmaximize(Meta.MaximizeFlags.BOTH),
    fullscreen: w => w.make_fullscreen(),
    unfullscreen: w => w.unmake_fullscreen(),
    minimize: w => w.minimize(),
    unminimize: w => w.unminimize(),
    activate: w => w.activate(global.get_current_time()),
};

class Service {
    Windows() {
        return JSON.stringify(global.get_window_actors().map(a => describe(a.meta_window)));
    }

    Act(appId, action) {
        const windows = global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_wm_class() === appId);
        if (!(action in ACTIONS) || windows.length === 0)
            return false;
        windows.forEach(ACTIONS[action]);
        return true;
    }

    // The background group's children: the background pictures, and what
    // else was put there.
    Background() {
        return JSON.stringify(Main.layoutManager._backgroundGroup.get_children().map(
            child => child.constructor.name));
    }
}

class TestExtension {
    enable() {
        this._service = Gio.DBusExportedObject.wrapJSObject(INTERFACE, new Service());
        this._service.export(Gio.DBus.session, '/org/example/WispsTest');
        this._name = Gio.bus_own_name(Gio.BusType.SESSION, 'org.example.WispsTest',
            Gio.BusNameOwnerFlags.NONE, null, null, null);
        const hide = () => Main.overview.hide();
        if (Main.layoutManager._startingUp)
            this._startup = Main.layoutManager.connect('startup-complete', hide);
        else
            GLib.idle_add(GLib.PRIORITY_DEFAULT, () => hide() ?? GLib.SOURCE_REMOVE);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._service.unexport();
        if (this._startup)
            Main.layoutManager.disconnect(this._startup);
    }
}
