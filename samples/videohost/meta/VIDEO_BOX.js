videoMeta({
 "id": "video_box",
 "meta": {
  "title": "The box",
  "updated": "2026-12-23T00:00:00Z",
  "duration": 12,
  "description": "The box (sample)"
 },
 "media": [
  {
   "src": "http://videos.catalive.example/media/video_box-240.webm",
   "profile": "webm-240p",
   "profileLabel": "Low",
   "protocol": "http",
   "updated": 1766448000,
   "bitrate": "400",
   "width": "426",
   "height": "240",
   "size": "0",
   "format": "webm"
  },
  {
   "src": "http://videos.catalive.example/media/video_box-240.mp4",
   "profile": "mpeg4-240p",
   "profileLabel": "Low",
   "protocol": "http",
   "updated": 1766448000,
   "bitrate": "400",
   "width": "426",
   "height": "240",
   "size": "0",
   "format": "mpeg4"
  },
  {
   "src": "http://videos.catalive.example/media/video_box-480.webm",
   "profile": "webm-480p",
   "profileLabel": "Medium",
   "protocol": "http",
   "updated": 1766448000,
   "bitrate": "1200",
   "width": "854",
   "height": "480",
   "size": "0",
   "format": "webm"
  },
  {
   "src": "http://videos.catalive.example/media/video_box-480.mp4",
   "profile": "mpeg4-480p",
   "profileLabel": "Medium",
   "protocol": "http",
   "updated": 1766448000,
   "bitrate": "1200",
   "width": "854",
   "height": "480",
   "size": "0",
   "format": "mpeg4"
  },
  {
   "src": "http://videos.catalive.example/media/video_box-720.webm",
   "profile": "webm-720p",
   "profileLabel": "High",
   "protocol": "http",
   "updated": 1766448000,
   "bitrate": "2500",
   "width": "1280",
   "height": "720",
   "size": "0",
   "format": "webm"
  },
  {
   "src": "http://videos.catalive.example/media/video_box-720.mp4",
   "profile": "mpeg4-720p",
   "profileLabel": "High",
   "protocol": "http",
   "updated": 1766448000,
   "bitrate": "2500",
   "width": "1280",
   "height": "720",
   "size": "0",
   "format": "mpeg4"
  }
 ]
});
