import { createApp } from 'vue';
import TextTimer from './shared/TextTimer.vue';
import './autoTimer.css';

createApp(TextTimer, { name: 'AutoTimer', rootClass: 'auto-timer' }).mount('#app');
