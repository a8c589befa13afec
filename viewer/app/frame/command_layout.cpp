/*
 * Holds the tables that say which commands stand in the main menu, the tool bar, the tab menu and
 * the pane menu, and in which order. The entries are command ids, separators, groups that stand
 * for a set of commands, and nested menus named by a language key. The tables only name commands
 * and run none, so an id has to match its registration letter by letter. Each function returns a
 * reference to a table built on its first call, and the customize dialog reads the main menu's
 * table to sort commands into categories.
 */
#include "viewer/app/frame/command_layout.h"

namespace skylarq {

// clang-format off

const MenuLayout& MainMenuLayout() {
  // The nesting matters beyond the menu bar: the customize dialog makes a category of each
  // top-level menu that has a registered command and flattens its submenus into it, so "grid.auto"
  // is offered under "ids_menuview". A misspelt id compiles as well as a right one and then looks
  // like a command nobody registered. Building this table calls PaneMenuLayout, which must
  // therefore not call back here.
  static const MenuLayout layout = {
      {"ids_menufile", {
          "file.open", "file.openvideo", "file.openurl", "file.openstream", "file.openbroadcast", "file.recent",
          kSeparator,
          "file.save", "file.saveas", "file.quicksave", "file.batchsave", "file.rename", kSeparator,
          "file.properties", "file.copypath", "file.openfolder", "file.browsefolder", "file.external", kSeparator,
          "browse.show", kSeparator,
          "report.current", "report.templates", kSeparator,
          "window.close", "file.exit"}},
      {"ids_menuedit", {
          "edit.undo", "edit.redo", kSeparator,
          "edit.cut", "edit.copy", "edit.pasteasnew", "edit.pasteshortcut", "edit.delete", kSeparator,
          MenuItem::Group("view.tools"), "edit.selectall", "edit.selectnone"}},
      {"ids_menuview", {
          "view.zoomin", "view.zoomout", "view.actualsize", "view.fitwindow", "view.fitwidth", "view.fitheight",
          "view.zoomto", kSeparator,
          "view.compare", kSeparator,
          "view.rulers", "view.crosshair",
          {"ids_menugrids", {
              "grid.none", "grid.auto", "grid.manual", "grid.divide", kSeparator,
              "grid.presets", "grid.removeall", "grid.merge", kSeparator,
              "grid.settings"}},
          "view.unit", kSeparator,
          {"ids_menudatabase", {"db.connect", "db.disconnect", "db.new", "db.drop", kSeparator, "db.insert", kSeparator, "db.options"}}, kSeparator,
          {"ids_menubrowser", {
              "browse.back", "browse.forward", "browse.capturefolder", "browse.explorecapture", "browse.explorerecord",
              kSeparator,
              "browse.open", "browse.properties", "browse.refresh", "browse.clearcache", kSeparator,
              "browse.stitch", "browse.hdr", "browse.edf", "browse.colorcomposite", kSeparator,
              {"ids_menusort", {MenuItem::Group("browse.sort")}}, {"ids_menuicons", {MenuItem::Group("browse.icons")}}}},
          kSeparator,
          {"ids_menupanes", PaneMenuLayout()}, "view.nextpane", "toolbar.customize", kSeparator,
          "view.fullscreen"}},
      {"ids_menucapture", {
          "camera.open", "camera.close", "video.pause", "video.realtime", kSeparator,
          "capture.snap", "capture.quicksave", "capture.timelapse", kSeparator,
          "capture.record", "capture.batchrecord", "capture.broadcast", kSeparator,
          "capture.imagefolder", "capture.recordfolder"}},
      {"ids_menuimage", {
          "image.resolution", "image.dpi", kSeparator,
          "image.edf", "image.stitch", "image.hdr", "image.mosaic", "image.stacking", kSeparator,
          "image.colorcomposite", "image.dyeing", "image.surfaceplot", kSeparator,
          "ser.first", "ser.previous", "ser.next", "ser.last", "ser.goto", "ser.delete"}},
      {"ids_menumeasure", {
          MenuItem::Group("measure.tools"), kSeparator, MenuItem::Group("measure.order"), kSeparator,
          MenuItem::Group("measure.export"), kSeparator, {"ids_menulayer", {MenuItem::Group("measure.layer")}}}},
      {"ids_menuprocess", {
          {"ids_menuadjust", {MenuItem::Group("process.adjust")}},
          {"ids_menufilter", {MenuItem::Group("process.filter")}}, kSeparator,
          MenuItem::Group("process.filters"), kSeparator,
          {"ids_menucount", {MenuItem::Group("process.count")}}}},
      {"ids_menusetup", {
          "setup.calibrate", "setup.magnification", "setup.nosepiece", "setup.units", "setup.angleunit",
          "measure.options", kSeparator,
          "setup.targets", "setup.dyelist", "setup.diagnose", kSeparator,
          "image.edffreeze", kSeparator,
          "setup.style", "setup.language", "setup.preferences"}},
      {"ids_menuwindow", {
          "window.live", "window.thumbnails", "window.next", "window.previous", kSeparator,
          "window.splitvertical", "window.splithorizontal", "window.nextgroup", "window.previousgroup", kSeparator,
          "window.closeothers", "window.closetemporary", "window.closeall", kSeparator,
          {"ids_menuthumbnails", {"thumbnails.open", "thumbnails.quicksave", "thumbnails.batchsave",
                                  "thumbnails.close", "thumbnails.closeothers", kSeparator,
                                  "thumbnails.properties", "thumbnails.copypath", "thumbnails.browsefolder",
                                  "thumbnails.openfolder", "thumbnails.external", kSeparator,
                                  "thumbnails.stitch", "thumbnails.hdr", "thumbnails.edf", "thumbnails.colorcomposite",
                                  "thumbnails.compare", kSeparator, "db.insertinto"}},
          kSeparator,
          "window.list"}},
      {"ids_menuhelp", {"help.contents", "help.about"}},
  };
  return layout;
}

// Both tables are built on the first call, whichever edition runs; only the choice between them is
// made afresh on each call.
const MenuLayout& ToolBarLayout() {
  // Some ids here, such as "view.zoom" and "setup.currentunit", have no line of their own in the
  // main menu table. The customize dialog still offers them under its first category, which lists
  // every registered id.
  static const MenuLayout microscopy = {
      "file.open", "file.save", "file.quicksave", kSeparator,
      "capture.snap", "capture.record", "capture.timelapse", "video.pause", kSeparator,
      "edit.undo", "edit.redo", kSeparator,
      MenuItem::Group("view.tools"), kSeparator,
      MenuItem::Group("measure.tools"), kSeparator,
      "view.zoomout", "view.zoom", "view.zoomin", "view.fitwindow", "view.actualsize", kSeparator,
      "setup.currentunit", "setup.currentmagnification", "setup.calibrate", kSeparator,
      "pane.histogram", "view.fullscreen", "setup.preferences"};
  // Unlike the microscopy bar it has "ser.previous", "ser.next" and "capture.batchrecord", and no
  // undo or calibration. Both bars name the groups "view.tools" and "measure.tools", so a change
  // to either group shows on both.
  static const MenuLayout astronomy = {
      "file.open", "file.save", "file.quicksave", "capture.folders", kSeparator,
      "capture.snap", "capture.record", "capture.batchrecord", "capture.timelapse", "video.pause", kSeparator,
      "setup.currenttarget", "capture.imagetype", kSeparator,
      "ser.previous", "ser.next", kSeparator,
      MenuItem::Group("view.tools"), "view.crosshair", kSeparator,
      MenuItem::Group("measure.tools"), kSeparator,
      "view.zoomout", "view.zoom", "view.zoomin", "view.fitwindow", "view.actualsize", kSeparator,
      "pane.histogram", "view.fullscreen", "setup.preferences"};
  return AstronomyMode() ? astronomy : microscopy;
}

// The ids are those of the file and window menus, so these lines run the same commands.
// DocumentArea activates the tab under the pointer before it emits MenuRequested, so a command
// that works on the active window meets the tab that was clicked.
const MenuLayout& TabMenuLayout() {
  static const MenuLayout layout = {
      "file.save", "file.rename", kSeparator,
      "window.close", "window.closeothers", "window.closeall", kSeparator,
      "file.properties", "file.copypath", "file.openfolder", kSeparator,
      "window.splitvertical", "window.splithorizontal", "window.nextgroup", "window.previousgroup"};
  return layout;
}

const MenuLayout& PaneMenuLayout() {
  // A single group, so a newly registered pane needs no change here. The view menu nests this same
  // table, which keeps both places in step.
  static const MenuLayout layout = {MenuItem::Group("panes")};
  return layout;
}

// clang-format on

}  // namespace skylarq
