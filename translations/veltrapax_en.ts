<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>vx::BusScan</name>
    <message>
        <source>端口打开异常!Port:</source>
        <translation>Could not open the port! Port: </translation>
    </message>
</context>
<context>
    <name>vx::ChartLayout</name>
    <message>
        <source>暂不支持</source>
        <translation>Not supported</translation>
    </message>
</context>
<context>
    <name>vx::ConfigFile</name>
    <message>
        <source>文件已存在，是否覆盖？</source>
        <translation>The file already exists. Overwrite it?</translation>
    </message>
    <message>
        <source>文件保存失败!</source>
        <translation>Could not save the file! </translation>
    </message>
    <message>
        <source>所选文件不存在!</source>
        <translation>The selected file does not exist!</translation>
    </message>
    <message>
        <source>是否覆盖当前窗口设置？</source>
        <translation>Replace this window&apos;s setup?</translation>
    </message>
    <message>
        <source>文件大小异常!</source>
        <translation>Invalid file size!</translation>
    </message>
    <message>
        <source>端口&quot;%1&quot;已存在，将沿用现有参数。</source>
        <translation>Port &quot;%1&quot; already exists; its current settings are kept.</translation>
    </message>
    <message>
        <source>端口打开异常!Port:</source>
        <translation>Could not open the port! Port: </translation>
    </message>
    <message>
        <source>以下寄存器的规则无法编译，不会运行：
</source>
        <translation>The rules of these registers do not compile and will not run:
</translation>
    </message>
</context>
<context>
    <name>vx::HelpPage</name>
    <message>
        <source>帮助页面的地址可在设置文件 %1 中以 %2 修改。</source>
        <translation>The help page address can be changed as %2 in the settings file %1.</translation>
    </message>
    <message>
        <source>帮助页面的地址无效：%1</source>
        <translation>Invalid help page address: %1</translation>
    </message>
    <message>
        <source>找不到帮助页面：%1</source>
        <translation>Help page not found: %1</translation>
    </message>
    <message>
        <source>无法在浏览器中打开帮助页面：%1</source>
        <translation>Could not open the help page in a browser: %1</translation>
    </message>
</context>
<context>
    <name>vx::ListLayout</name>
    <message>
        <source>添加端口：点工具栏“+”旁的箭头选“端口”，或按 Ctrl+Alt+P</source>
        <translation>Add a port: click the arrow beside &quot;+&quot; on the tool bar and choose &quot;Port&quot;, or press Ctrl+Alt+P</translation>
    </message>
    <message>
        <source>打开配置：“文件” &gt; “打开配置文件...”(.qcf)；演示设备：运行 veltrapax-sim --demo，再添加它打印的端口</source>
        <translation>Open a setup: &quot;File&quot; &gt; &quot;Open Configuration...&quot; (.qcf); demo device: run veltrapax-sim --demo, then add the port it prints</translation>
    </message>
</context>
<context>
    <name>vx::PortAdvancedBox</name>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>发送时 RTS 有效</source>
        <translation>RTS on send</translation>
    </message>
    <message>
        <source>发送后 RTS 有效</source>
        <translation>RTS after send</translation>
    </message>
    <message>
        <source>RS-485 方向控制</source>
        <translation>RS-485 direction control</translation>
    </message>
    <message>
        <source>发送前延时：</source>
        <translation>Delay before send:</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>发送后延时：</source>
        <translation>Delay after send:</translation>
    </message>
    <message>
        <source>回显抑制：</source>
        <translation>Echo removal:</translation>
    </message>
    <message>
        <source>重试次数：</source>
        <translation>Retries:</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>打开后等待：</source>
        <translation>Wait after open:</translation>
    </message>
    <message>
        <source>最小间隔：</source>
        <translation>Minimum gap:</translation>
    </message>
</context>
<context>
    <name>vx::PortQuery</name>
    <message>
        <source>请选择端口</source>
        <translation>Please select a port</translation>
    </message>
    <message>
        <source>端口未打开</source>
        <translation>The port is not open</translation>
    </message>
    <message>
        <source>应答无效</source>
        <translation>Invalid reply</translation>
    </message>
</context>
<context>
    <name>vx::QcfFile</name>
    <message>
        <source>文件格式异常!LineIndex:%1</source>
        <translation>Invalid file format! LineIndex: %1</translation>
    </message>
    <message>
        <source>文件大小异常!</source>
        <translation>Invalid file size!</translation>
    </message>
</context>
<context>
    <name>vx::RowText</name>
    <message>
        <source>初始化</source>
        <translation>Initializing</translation>
    </message>
    <message>
        <source>响应超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>Illegal function</translation>
    </message>
    <message>
        <source>非法地址</source>
        <translation>Illegal address</translation>
    </message>
    <message>
        <source>非法数据</source>
        <translation>Illegal data</translation>
    </message>
    <message>
        <source>设备故障</source>
        <translation>Device failure</translation>
    </message>
    <message>
        <source>指令处理中</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>设备忙</source>
        <translation>Device busy</translation>
    </message>
    <message>
        <source>内存校验错误</source>
        <translation>Memory parity error</translation>
    </message>
    <message>
        <source>路径不可用</source>
        <translation>Gateway path unavailable</translation>
    </message>
    <message>
        <source>目标无响应</source>
        <translation>Gateway target failed</translation>
    </message>
    <message>
        <source>非法故障代码:0x%1</source>
        <translation>Unknown exception: 0x%1</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>Read failed</translation>
    </message>
    <message>
        <source>%1不存在</source>
        <translation>%1 does not exist</translation>
    </message>
    <message>
        <source>原始值: %1</source>
        <translation>Raw value: %1</translation>
    </message>
</context>
<context>
    <name>vx::TFormAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Veltrapax：Linux PC 端 Modbus 主站程序</source>
        <translation>Veltrapax: a Modbus master for Linux PCs</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>联系维护者</source>
        <translation>Contact the maintainer</translation>
    </message>
</context>
<context>
    <name>vx::TFormAddReg</name>
    <message>
        <source>Addr不允许为空</source>
        <translation>Addr must not be empty</translation>
    </message>
    <message>
        <source>Addr仅允许输入数字</source>
        <translation>Addr takes digits only</translation>
    </message>
    <message>
        <source>Addr范围为0~65535</source>
        <translation>Addr must be 0~65535</translation>
    </message>
    <message>
        <source>文件号不允许为空</source>
        <translation>File number must not be empty</translation>
    </message>
    <message>
        <source>文件号仅允许输入数字</source>
        <translation>File number takes digits only</translation>
    </message>
    <message>
        <source>文件号范围为1~65535</source>
        <translation>File number must be 1~65535</translation>
    </message>
    <message>
        <source>ID不允许为空</source>
        <translation>ID must not be empty</translation>
    </message>
    <message>
        <source>ID仅允许输入数字</source>
        <translation>ID takes digits only</translation>
    </message>
    <message>
        <source>ID范围为1~255</source>
        <translation>ID must be 1~255</translation>
    </message>
    <message>
        <source>Num不允许为空</source>
        <translation>Num must not be empty</translation>
    </message>
    <message>
        <source>Num仅允许输入数字</source>
        <translation>Num takes digits only</translation>
    </message>
    <message>
        <source>Num范围为1~65535</source>
        <translation>Num must be 1~65535</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>当前没有可用端口，是否立刻添加？</source>
        <translation>There is no port yet. Add one now?</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please select a port</translation>
    </message>
    <message>
        <source>发现待添加的寄存器已存在，是否继续重复添加？</source>
        <translation>Some of these registers are already in the list. Add them again?</translation>
    </message>
</context>
<context>
    <name>vx::TFormByteOrder</name>
    <message>
        <source>字节序助手</source>
        <translation>Byte Order Helper</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>Read failed</translation>
    </message>
    <message>
        <source>交换高低字节</source>
        <translation>Swap bytes</translation>
    </message>
    <message>
        <source>原序</source>
        <translation>As read</translation>
    </message>
</context>
<context>
    <name>vx::TFormDeviceInfo</name>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>总线报文数</source>
        <translation>Bus messages</translation>
    </message>
    <message>
        <source>总线通信错误数</source>
        <translation>Bus communication errors</translation>
    </message>
    <message>
        <source>异常应答数</source>
        <translation>Exception replies</translation>
    </message>
    <message>
        <source>从站报文数</source>
        <translation>Slave messages</translation>
    </message>
    <message>
        <source>从站无应答数</source>
        <translation>Slave no-response count</translation>
    </message>
    <message>
        <source>从站NAK数</source>
        <translation>Slave NAK count</translation>
    </message>
    <message>
        <source>从站忙数</source>
        <translation>Slave busy count</translation>
    </message>
    <message>
        <source>字符溢出数</source>
        <translation>Character overruns</translation>
    </message>
    <message>
        <source>读取失败: </source>
        <translation>Read failed: </translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>设备标识</source>
        <translation>Device identification</translation>
    </message>
    <message>
        <source>诊断计数</source>
        <translation>Diagnostic counters</translation>
    </message>
    <message>
        <source>端口：%1  设备ID：%2</source>
        <translation>Port: %1  Device ID: %2</translation>
    </message>
    <message>
        <source>读取中...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>端口未打开</source>
        <translation>The port is not open</translation>
    </message>
    <message>
        <source>服务器ID</source>
        <translation>Server ID</translation>
    </message>
    <message>
        <source>服务器ID文本</source>
        <translation>Server ID text</translation>
    </message>
</context>
<context>
    <name>vx::TFormEditFile</name>
    <message>
        <source>文件</source>
        <translation>File Records</translation>
    </message>
    <message>
        <source>尝试最大有效地址</source>
        <translation>Try the highest valid address</translation>
    </message>
    <message>
        <source>交换高低字节</source>
        <translation>Swap bytes</translation>
    </message>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>起始：</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>终止：</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>数量/长度：</source>
        <translation>Count/length:</translation>
    </message>
    <message>
        <source>进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <source>读取设备</source>
        <translation>Read Device</translation>
    </message>
    <message>
        <source>写入设备</source>
        <translation>Write Device</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>二进制文件 (*.bin)</source>
        <translation>Binary files (*.bin)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>设备ID无效(1-247)</source>
        <translation>Invalid device ID (1-247)</translation>
    </message>
    <message>
        <source>地址无效(0-%1)</source>
        <translation>Invalid address (0-%1)</translation>
    </message>
    <message>
        <source>地址范围无效: 终止地址不小于起始地址, 至多%1个记录</source>
        <translation>Invalid address range: the end must not be below the start, at most %1 records</translation>
    </message>
    <message>
        <source>没有可写入的数据</source>
        <translation>Nothing to write</translation>
    </message>
    <message>
        <source>端口未打开</source>
        <translation>The port is not open</translation>
    </message>
    <message>
        <source>写入失败: </source>
        <translation>Write failed: </translation>
    </message>
    <message>
        <source>读取失败: </source>
        <translation>Read failed: </translation>
    </message>
    <message>
        <source>文件打开失败!</source>
        <translation>Could not open the file!</translation>
    </message>
    <message>
        <source>文件格式异常: 须为1至%1个记录, 每个记录两个字节</source>
        <translation>Invalid file: it must hold 1 to %1 records of two bytes each</translation>
    </message>
    <message>
        <source>没有可保存的数据</source>
        <translation>Nothing to save</translation>
    </message>
    <message>
        <source>文件保存失败!</source>
        <translation>Could not save the file! </translation>
    </message>
</context>
<context>
    <name>vx::TFormEditReg</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>文件号不允许为空</source>
        <translation>File number must not be empty</translation>
    </message>
    <message>
        <source>文件号仅允许输入数字</source>
        <translation>File number takes digits only</translation>
    </message>
    <message>
        <source>文件号范围为1~65535</source>
        <translation>File number must be 1~65535</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please select a port</translation>
    </message>
</context>
<context>
    <name>vx::TFormInfo</name>
    <message>
        <source>尚未打开任何端口，统计信息不可用</source>
        <translation>No port is open yet; no statistics</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>发送帧</source>
        <translation>Frames TX</translation>
    </message>
    <message>
        <source>发送字节</source>
        <translation>Bytes TX</translation>
    </message>
    <message>
        <source>接受帧</source>
        <translation>Frames RX</translation>
    </message>
    <message>
        <source>接受字节</source>
        <translation>Bytes RX</translation>
    </message>
    <message>
        <source>双击界面将统计信息清零</source>
        <translation>Double-click to reset the statistics</translation>
    </message>
    <message>
        <source>统计信息</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>从站</source>
        <translation>Slave</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>校验错</source>
        <translation>Bad CRC</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Except.</translation>
    </message>
    <message>
        <source>响应ms 最小/平均/最大</source>
        <translation>Response ms min/avg/max</translation>
    </message>
    <message>
        <source>[%1] 提示：%2</source>
        <translation>[%1] Hint: %2</translation>
    </message>
    <message>
        <source>[%1] 重发：%2  去除回显：%3</source>
        <translation>[%1] Resent: %2  Echoes removed: %3</translation>
    </message>
</context>
<context>
    <name>vx::TFormLogs</name>
    <message>
        <source>已丢弃 %1 行</source>
        <translation>%1 lines dropped</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>文件保存失败!</source>
        <translation>Could not save the file! </translation>
    </message>
    <message>
        <source>原始</source>
        <translation>Raw</translation>
    </message>
    <message>
        <source>解析</source>
        <translation>Decoded</translation>
    </message>
    <message>
        <source>全部端口</source>
        <translation>All ports</translation>
    </message>
    <message>
        <source>全部从站</source>
        <translation>All slaves</translation>
    </message>
    <message>
        <source>从站 </source>
        <translation>Slave </translation>
    </message>
    <message>
        <source>仅错误</source>
        <translation>Errors only</translation>
    </message>
</context>
<context>
    <name>vx::TFormPort</name>
    <message>
        <source>禁用</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>范围为%1~%2</source>
        <translation>Range %1~%2</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>端口列表：</source>
        <translation>Ports:</translation>
    </message>
    <message>
        <source>Slave(PC为控制器)</source>
        <translation>Slave (PC is the master)</translation>
    </message>
    <message>
        <source>协议参数：</source>
        <translation>Protocol:</translation>
    </message>
    <message>
        <source>响应超时：</source>
        <translation>Response timeout:</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>指令间隔：</source>
        <translation>Scan delay:</translation>
    </message>
    <message>
        <source>历史记录：</source>
        <translation>History:</translation>
    </message>
    <message>
        <source>条</source>
        <translation>samples</translation>
    </message>
    <message>
        <source>通讯参数：</source>
        <translation>Line:</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>数据位：</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>校验位：</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位：</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>其他参数：</source>
        <translation>Other:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Nickname:</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>恢复默认值</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请输入网络地址 主机:端口，例如 192.168.1.20:502</source>
        <translation>Enter a network address HOST:PORT, for example 192.168.1.20:502</translation>
    </message>
    <message>
        <source>请选择需要打开的端口</source>
        <translation>Please select the port to open</translation>
    </message>
    <message>
        <source>仅允许输入数字</source>
        <translation>Digits only</translation>
    </message>
    <message>
        <source>修改已被丢弃，未保存</source>
        <translation>The changes were discarded, not saved</translation>
    </message>
    <message>
        <source>已打开，无法重复添加</source>
        <translation>Already open; it cannot be added twice</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please select a port</translation>
    </message>
    <message>
        <source>退出将放弃未生效的修改，是否继续退出？</source>
        <translation>Closing discards the changes not yet applied. Close anyway?</translation>
    </message>
</context>
<context>
    <name>vx::TFormRecord</name>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>文件:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>每次刷新</source>
        <translation>Every refresh</translation>
    </message>
    <message>
        <source>每</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Rows</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>选中的行</source>
        <translation>Selected rows</translation>
    </message>
    <message>
        <source>轮换</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>不轮换</source>
        <translation>None</translation>
    </message>
    <message>
        <source>按大小</source>
        <translation>By size</translation>
    </message>
    <message>
        <source>按日期</source>
        <translation>By date</translation>
    </message>
    <message>
        <source>按大小：所选文件再写入一次采样就会超过设定大小（1 MB = 1048576 字节）时，先把它改名为“名称-年月日-时分秒.csv”（轮换的时刻，如 plant-20260304-081500.csv；已有同名文件时再加 -1、-2…），再从所选文件重新开始。
按日期：每次采样写入“名称-年-月-日.csv”（采样的日期，如 plant-2026-03-04.csv），日期变了就换文件。
每个新文件都以表头行开始；已有的文件只会被追加，不会被覆盖；一次采样的记录总在同一个文件中。</source>
        <translation>By size: when one more sample would take the selected file past the size set (1 MB = 1048576 bytes), it is first renamed &quot;name-YYYYMMDD-hhmmss.csv&quot; (the time of the rotation, e.g. plant-20260304-081500.csv; -1, -2... added when that name exists), then the selected file starts again.
By date: each sample goes to &quot;name-YYYY-MM-DD.csv&quot; (the date of the sample, e.g. plant-2026-03-04.csv); a new date starts a new file.
Every new file starts with a header line; existing files are only appended to, never overwritten; the records of one sample always stay in one file.</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Record to File</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>请选择记录文件!</source>
        <translation>Please choose a file to record to!</translation>
    </message>
</context>
<context>
    <name>vx::TFormRegBase</name>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>连读</source>
        <translation>Read in blocks</translation>
    </message>
    <message>
        <source>连写</source>
        <translation>Write in blocks</translation>
    </message>
    <message>
        <source>交换高低字节</source>
        <translation>Swap bytes</translation>
    </message>
    <message>
        <source>寄存器倒序</source>
        <translation>Swap registers</translation>
    </message>
    <message>
        <source>Dec:无符号  Int:有符号</source>
        <translation>Dec: unsigned  Int: signed</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>功能码：</source>
        <translation>Function:</translation>
    </message>
    <message>
        <source>格式：</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>规则：</source>
        <translation>Rule:</translation>
    </message>
    <message>
        <source>数量：</source>
        <translation>Count:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Nickname:</translation>
    </message>
    <message>
        <source>功能：</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>顺序：</source>
        <translation>Order:</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please select a port</translation>
    </message>
    <message>
        <source>请选择功能码</source>
        <translation>Please select a function code</translation>
    </message>
    <message>
        <source>Addr范围为0~65535</source>
        <translation>Addr must be 0~65535</translation>
    </message>
    <message>
        <source>末地址范围为0~65535</source>
        <translation>The last address must be 0~65535</translation>
    </message>
    <message>
        <source>比例：</source>
        <translation>Scale:</translation>
    </message>
    <message>
        <source>偏移：</source>
        <translation>Offset:</translation>
    </message>
    <message>
        <source>单位：</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>比例仅允许输入数字</source>
        <translation>Scale takes a number only</translation>
    </message>
    <message>
        <source>比例不能为0</source>
        <translation>Scale must not be 0</translation>
    </message>
    <message>
        <source>偏移仅允许输入数字</source>
        <translation>Offset takes a number only</translation>
    </message>
    <message>
        <source>单位最多10个字符</source>
        <translation>Unit takes at most 10 characters</translation>
    </message>
</context>
<context>
    <name>vx::TFormRule</name>
    <message>
        <source>规则</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>保存并退出</source>
        <translation>Save and Close</translation>
    </message>
    <message>
        <source>检查通过</source>
        <translation>Check passed</translation>
    </message>
    <message>
        <source>检查失败</source>
        <translation>Check failed</translation>
    </message>
</context>
<context>
    <name>vx::TFormScan</name>
    <message>
        <source>扫描总线</source>
        <translation>Scan Bus</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>偶</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>奇</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>读取设备标识</source>
        <translation>Read device identification</translation>
    </message>
    <message>
        <source>扫描参数：</source>
        <translation>Scan settings:</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>协议：</source>
        <translation>Protocol:</translation>
    </message>
    <message>
        <source>从站地址：</source>
        <translation>Slave IDs:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>校验：</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位：</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>响应超时(毫秒)：</source>
        <translation>Timeout (ms):</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>响应时间</source>
        <translation>Response time</translation>
    </message>
    <message>
        <source>设备标识</source>
        <translation>Device identification</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start Scan</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>添加到窗口</source>
        <translation>Add to Window</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please select a port</translation>
    </message>
    <message>
        <source>网络端口的格式为 主机:端口，例如 192.168.1.20:502</source>
        <translation>A network port is written HOST:PORT, for example 192.168.1.20:502</translation>
    </message>
    <message>
        <source>从站地址范围为1~247</source>
        <translation>Slave IDs must be 1~247</translation>
    </message>
    <message>
        <source>波特率格式错误: </source>
        <translation>Invalid baud rate: </translation>
    </message>
    <message>
        <source>请至少选择一个波特率、一种校验和一种停止位</source>
        <translation>Choose at least one baud rate, one parity and one stop bit setting</translation>
    </message>
    <message>
        <source>响应超时范围为%1~%2</source>
        <translation>The timeout must be %1~%2</translation>
    </message>
    <message>
        <source>端口正在使用，请先停止该端口再扫描!Port:</source>
        <translation>The port is in use; stop it before scanning! Port: </translation>
    </message>
</context>
<context>
    <name>vx::TFormView</name>
    <message>
        <source>打开配置文件</source>
        <translation>Open Configuration</translation>
    </message>
    <message>
        <source>保存配置文件</source>
        <translation>Save Configuration</translation>
    </message>
    <message>
        <source>veltrapax配置文件 (*.qcf)</source>
        <translation>Veltrapax configuration files (*.qcf)</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export Image</translation>
    </message>
    <message>
        <source>PNG图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>导出数据</source>
        <translation>Export Data</translation>
    </message>
    <message>
        <source>CSV文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>打开配置文件...</source>
        <translation>Open Configuration...</translation>
    </message>
    <message>
        <source>保存配置文件...</source>
        <translation>Save Configuration...</translation>
    </message>
    <message>
        <source>导出图片...</source>
        <translation>Export Image...</translation>
    </message>
    <message>
        <source>导出数据...</source>
        <translation>Export Data...</translation>
    </message>
    <message>
        <source>记录...</source>
        <translation>Record...</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>端口...</source>
        <translation>Ports...</translation>
    </message>
    <message>
        <source>扫描总线...</source>
        <translation>Scan Bus...</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>添加...</source>
        <translation>Add...</translation>
    </message>
    <message>
        <source>修改...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>数据显示模式</source>
        <translation>Display Mode</translation>
    </message>
    <message>
        <source>列表</source>
        <translation>List</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>地址显示格式</source>
        <translation>Address Format</translation>
    </message>
    <message>
        <source>昵称</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>参考号</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>统计信息...</source>
        <translation>Statistics...</translation>
    </message>
    <message>
        <source>日志...</source>
        <translation>Log...</translation>
    </message>
    <message>
        <source>快速帧检测</source>
        <translation>Fast Frame Detection</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Functions</translation>
    </message>
    <message>
        <source>文件读写</source>
        <translation>File Records</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>自定义指令</source>
        <translation>Custom Request</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>新建窗口</source>
        <translation>New Window</translation>
    </message>
    <message>
        <source>关闭当前窗口</source>
        <translation>Close Window</translation>
    </message>
    <message>
        <source>平铺显示</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>层叠显示</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>帮助...</source>
        <translation>Help...</translation>
    </message>
    <message>
        <source>关于...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>撤销删除</source>
        <translation>Undo Delete</translation>
    </message>
    <message>
        <source>字节序助手</source>
        <translation>Byte Order Helper</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>添加寄存器</source>
        <translation>Add registers</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>编辑寄存器</source>
        <translation>Edit register</translation>
    </message>
    <message>
        <source>删除寄存器</source>
        <translation>Delete registers</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Stats</translation>
    </message>
    <message>
        <source>统计信息</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>窗口设置已修改，是否保存？</source>
        <translation>The window&apos;s setup has changed. Save it?</translation>
    </message>
    <message>
        <source>文件&amp;F</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>设置&amp;O</source>
        <translation>Setting&amp;s</translation>
    </message>
    <message>
        <source>功能&amp;C</source>
        <translation>Fun&amp;ctions</translation>
    </message>
    <message>
        <source>窗口&amp;W</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>帮助&amp;H</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>文件保存失败!</source>
        <translation>Could not save the file! </translation>
    </message>
    <message>
        <source>暂时不支持此功能</source>
        <translation>This function is not supported yet</translation>
    </message>
    <message>
        <source> [记录中]</source>
        <translation> [recording]</translation>
    </message>
    <message>
        <source>记录失败，已停止记录!</source>
        <translation>Recording failed and has stopped! </translation>
    </message>
</context>
<context>
    <name>vx::TFormWriteBase</name>
    <message>
        <source>写入失败：端口不存在、未打开或写入队列已满。</source>
        <translation>Write failed: the port does not exist, is not open, or its write queue is full.</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>值：</source>
        <translation>Value:</translation>
    </message>
</context>
<context>
    <name>vx::TFormWriteCoil</name>
    <message>
        <source>使用FC15代替FC05</source>
        <translation>Use FC15 instead of FC05</translation>
    </message>
</context>
<context>
    <name>vx::TFormWriteReg</name>
    <message>
        <source>使用FC16代替FC06</source>
        <translation>Use FC16 instead of FC06</translation>
    </message>
</context>
<context>
    <name>vx::TFormWriteRegText</name>
    <message>
        <source>仅允许输入0～9,A～F;</source>
        <translation>Only 0~9, A~F allowed;</translation>
    </message>
</context>
<context>
    <name>vx::TLogView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>vx::TMBm</name>
    <message>
        <source>端口 %1 的驱动不支持 RS-485 模式（%2），方向控制未启用，端口照常工作</source>
        <translation>The driver of port %1 does not support RS-485 mode (%2); direction control is off and the port works on</translation>
    </message>
</context>
<context>
    <name>vx::TrafficWatch</name>
    <message>
        <source>检测到回显：应答之前先收到了请求本身的字节，RS-485 转换器可能把发出的数据回送到了接收端。请在端口设置的“高级”中把“回显抑制”设为“开启”或“自动”，或检查转换器的回显设置（自动收发控制、Echo 或本地回环跳线）。</source>
        <translation>Echo detected: the request&apos;s own bytes came back before the answer; the RS-485 adapter may be feeding what it sends back to its receiver. Set “Echo removal” to “On” or “Auto” under “Advanced” in the port settings, or check the adapter&apos;s echo setting (automatic direction control, Echo or a local loopback jumper).</translation>
    </message>
    <message>
        <source>可能波特率、校验位或协议不匹配：已连续 %1 次收到的字节都不能组成有效帧。请检查端口设置中的波特率、数据位、校验位、停止位和协议（RTU/ASCII）是否与从站一致。</source>
        <translation>Baud rate, parity or protocol may not match: %1 blocks in a row received could not form a valid frame. Check that the baud rate, data bits, parity, stop bits and protocol (RTU/ASCII) in the port settings match the slave.</translation>
    </message>
    <message>
        <source>%1 个不同的从站地址对同一请求给出了完全相同的应答：可能是网关或设备不区分从站地址、对每个地址都作答。请检查网关的从站地址映射设置，以及寄存器设置中的从站地址。</source>
        <translation>%1 different slave IDs gave exactly the same answer to the same request: a gateway or device may be ignoring the slave ID and answering for every ID. Check the gateway&apos;s slave ID mapping and the device IDs in the register settings.</translation>
    </message>
    <message>
        <source>应答来自从站 %1，而请求发往从站 %2：总线上可能有地址相同的设备，或从站的地址与设置不符。请检查寄存器设置中的从站地址以及从站本身的地址设置。</source>
        <translation>The answer came from slave %1 while the request went to slave %2: there may be two devices with the same ID on the bus, or the slave&apos;s ID differs from the one set. Check the device ID in the register settings and the slave&apos;s own ID setting.</translation>
    </message>
    <message>
        <source>应答在超时之后才到达：请求发出 %1 ms 后才收到应答，超时为 %2 ms，晚了 %3 ms。请在端口设置中把“超时”加大到 %4 ms 以上。</source>
        <translation>The answer arrived after the timeout: it came %1 ms after the request, the timeout is %2 ms, %3 ms late. Raise “Timeout” in the port settings to %4 ms or more.</translation>
    </message>
</context>
<context>
    <name>vx::WriteChecks</name>
    <message>
        <source>值不允许为空;</source>
        <translation>The value must not be empty;</translation>
    </message>
    <message>
        <source>值字符长度太长;</source>
        <translation>The value is too long;</translation>
    </message>
    <message>
        <source>值太大;</source>
        <translation>The value is too large;</translation>
    </message>
    <message>
        <source>仅允许输入0～9</source>
        <translation>Only 0~9 allowed</translation>
    </message>
    <message>
        <source>仅允许输入0～9 - : </source>
        <translation>Only 0~9 - : allowed</translation>
    </message>
    <message>
        <source>仅允许输入0～9,-</source>
        <translation>Only 0~9, - allowed</translation>
    </message>
    <message>
        <source>仅允许输入0～9,A～F;</source>
        <translation>Only 0~9, A~F allowed;</translation>
    </message>
    <message>
        <source>仅允许输入0～9 - . </source>
        <translation>Only 0~9 - . allowed</translation>
    </message>
    <message>
        <source>输入不合适;</source>
        <translation>Invalid input;</translation>
    </message>
    <message>
        <source>%1/%2字节</source>
        <translation>%1/%2 bytes</translation>
    </message>
    <message>
        <source>字符必须成对出现;</source>
        <translation>Characters must come in pairs;</translation>
    </message>
</context>
</TS>
