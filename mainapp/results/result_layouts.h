// The control names the result views look up in their layouts (the skin
// checks keep them in step with the layouts).
#pragma once

inline constexpr const char16_t* kScanTypeResultControls[] = {
    u"file_type_show_tab",
    u"no_scan_result",
    u"file_type_icon_scan_result",
    u"file_type_list_scan_result",
};
inline constexpr const char16_t* kScanPathResultControls[] = {
    u"file_path_show_tab",
    u"file_path_icon_scan_result",
    u"file_path_list_scan_result",
};
inline constexpr const char16_t* kVirtualListControls[] = {
    u"list_operation_container",  u"file_list_container",     u"ck_all_list_file",       u"btn_retract_list_container",
    u"btn_expand_list_container", u"btn_open_list_container", u"list_split_container",   u"list_item_icon",
    u"lb_name_list_container",    u"lb_size_list_container",  u"lb_type_list_container", u"lb_path_list_container",
    u"sort_modifytime_btn",       u"order_size_btn",
};
inline constexpr const char16_t* kVirtualIconControls[] = {u"ck_all_icon_file", u"file_icon_container"};
inline constexpr const char16_t* kResultListItemControls[] = {
    u"ck_list_item", u"icon_type", u"lb_name", u"re_name", u"lb_modify_time", u"lb_size", u"lb_file_type",
};
inline constexpr const char16_t* kResultIconItemControls[] = {
    u"icon_type", u"icon_preview", u"ck_icon_item", u"lb_name", u"re_name",
};
