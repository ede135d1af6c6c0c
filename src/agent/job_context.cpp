/*
 * Keeps the list of running tool process groups beside the stop event. request_stop and add_tool
 * share one mutex, so a tool added during a stop is ended either by the stop's loop or by its own
 * check of the event.
 */
#include "agent/job_context.h"

#include <algorithm>

#include "platform/process_group.h"

void TJobContext::request_stop()
{
    std::lock_guard<std::mutex> lock(tools_mutex_);
    stop_event_.set();
    for (int group : tools_) end_process_group(group);
}

void TJobContext::add_tool(int process_group)
{
    std::lock_guard<std::mutex> lock(tools_mutex_);
    tools_.push_back(process_group);
    // A tool registered after the stop is kept in the list and ended at once.
    if (stop_event_.is_set()) end_process_group(process_group);
}

void TJobContext::remove_tool(int process_group)
{
    std::lock_guard<std::mutex> lock(tools_mutex_);
    // Erase-remove drops every entry with this group, duplicates included; an unknown group
    // changes nothing.
    tools_.erase(std::remove(tools_.begin(), tools_.end(), process_group), tools_.end());
}
