// One monitor's Wisps: a process the Shell starts as a Wayland client of
// its own (so that only its windows are taken), its window placed in the
// background group over that monitor, hidden while paused, and started
// again when it dies, unless it dies five times within a minute. Joined
// after the Shell's form, which brings Clutter, Gio, GLib, Meta, Main,
// CHILD_REMOVED and startWaylandClient.

// What Wisps gives its window in this mode (platform/wayland/wayland_host.h).
const APP_ID = 'wisps-gnome-background';
const DEATH_LIMIT = 5;
const DEATH_WINDOW_MS = 60000;
const STOP_GRACE_MS = 2000;

class Backdrop {
    constructor(program, geometry) {
        this._program = program;
        this._geometry = geometry;
        this._deaths = [];
        this._paused = false;
        this._window = null;
        // mutter places the window where its rules allow; what holds it in
        // the background group offsets it onto the monitor.
        this._holder = new Clutter.Actor({ name: 'wisps', reactive: false });
        Main.layoutManager._backgroundGroup.add_child(this._holder);
        this._start();
    }

    _start() {
        const launcher = new Gio.SubprocessLauncher({ flags: Gio.SubprocessFlags.NONE });
        const size = `${this._geometry.width}x${this._geometry.height}`;
        try {
            [this._client, this._process] = startWaylandClient(launcher,
                [this._program, '--gnome-background', size]);
            // The launcher holds the child's end of its connection: kept,
            // a killed Wisps would leave its window behind.
            launcher.close();
        } catch (e) {
            logError(e, 'Wisps: cannot start ' + this._program);
            this._client = this._process = null;
            return;
        }
        this._cancel = new Gio.Cancellable();
        const process = this._process;
        process.wait_async(this._cancel, (_p, result) => {
            try {
                process.wait_finish(result);
            } catch (e) {
                return;  // cancelled: stopped on purpose
            }
            if (process === this._process)
                this._died();
        });
    }

    // Gone on its own: again at once, unless this is the fifth time in a minute.
    _died() {
        this._forget();
        const now = GLib.get_monotonic_time() / 1000;
        this._deaths = this._deaths.filter(t => now - t < DEATH_WINDOW_MS);
        this._deaths.push(now);
        if (this._deaths.length >= DEATH_LIMIT) {
            log(`Wisps: ${this._program} ended ${DEATH_LIMIT} times within a minute; given up on this monitor`);
            return;
        }
        this._start();
    }

    _forget() {
        this._release();
        this._client = this._process = null;
        if (this._cancel)
            this._cancel.cancel();
        this._cancel = null;
    }

    // Only a window of this client's with Wisps' app id is taken.
    owns(window) {
        return this._client !== null && this._client.owns_window(window) &&
            window.get_wm_class() === APP_ID;
    }

    // A window of its client's whose app id may come a moment later.
    consider(window) {
        if (this._window || this._client === null || !this._client.owns_window(window))
            return;
        if (this.owns(window)) {
            this.adopt(window);
            return;
        }
        const id = window.connect('notify::wm-class', () => {
            if (window.get_wm_class() === null)
                return;
            window.disconnect(id);
            if (!this._window && this.owns(window))
                this.adopt(window);
        });
    }

    adopt(window) {
        this._window = window;
        this._client.hide_from_window_list(window);
        window.stick();
        this._windowSignals = [
            window.connect('focus', () => global.display.unset_input_focus(global.get_current_time())),
            window.connect('unmanaged', () => this._release()),
            window.connect('position-changed', () => this._offset()),
            // The Shell places and shows a window as it maps: it goes back
            // where it belongs, and a pause holds.
            window.connect('shown', () => {
                this._place();
                this._show();
            }),
        ];
        const actor = window.get_compositor_private();
        this._actor = actor;
        // Not the Shell's animation of a window that opens: just there.
        Main.wm.skipNextEffect(actor);
        actor.get_parent()?.remove_child(actor);
        // Above the background pictures, under every window and desktop icon.
        this._holder.add_child(actor);
        this._place();
        this._show();
        if (window.has_focus())
            global.display.unset_input_focus(global.get_current_time());
    }

    // The window's actor stays in the holder: mutter takes it away when the
    // window goes, after the Shell's animation of a window that closes (an
    // actor moved or hidden meanwhile is never done with).
    _release() {
        if (this._window && this._windowSignals)
            this._windowSignals.forEach(id => this._window.disconnect(id));
        this._windowSignals = null;
        this._actor = this._window = null;
    }

    _place() {
        const { x, y, width, height } = this._geometry;
        if (this._window)
            this._window.move_resize_frame(false, x, y, width, height);
        this._offset();
    }

    _offset() {
        const rect = this._window?.get_buffer_rect();
        if (rect)
            this._holder.set_position(this._geometry.x - rect.x, this._geometry.y - rect.y);
    }

    // A monitor moved: the window follows; resized: a Wisps of the new
    // size, since its window keeps the size it was started at.
    follow(geometry) {
        const resized = geometry.width !== this._geometry.width ||
            geometry.height !== this._geometry.height;
        this._geometry = geometry;
        if (!resized) {
            this._place();
            return;
        }
        this._end();
        this._start();
    }

    // Hidden, mutter sends it no frame callbacks, and Wisps waits for them.
    setPaused(paused) {
        this._paused = paused;
        this._show();
    }

    _show() {
        if (this._actor)
            this._actor.visible = !this._paused;
    }

    get pid() {
        const id = this._process ? this._process.get_identifier() : null;
        return id ? Number(id) : 0;
    }

    // Disabled, or its monitor gone: the process ends, and what held it.
    stop() {
        this._end();
        // What holds it goes once what it holds has.
        if (this._holder.get_n_children() === 0) {
            this._holder.destroy();
            return;
        }
        this._holder.connect(CHILD_REMOVED, holder => {
            if (holder.get_n_children() === 0)
                holder.destroy();
        });
    }

    // The process ends (killed if it has not within two seconds).
    _end() {
        const process = this._process;
        this._forget();
        if (!process)
            return;
        process.send_signal(15);
        let sure = GLib.timeout_add(GLib.PRIORITY_DEFAULT, STOP_GRACE_MS, () => {
            sure = 0;
            process.force_exit();
            return GLib.SOURCE_REMOVE;
        });
        process.wait_async(null, () => {
            if (sure)
                GLib.source_remove(sure);
        });
    }
}
